// The terrain mesh: one triangle fan per visible leaf, textured by the quads' baked pictures
// through generated texture coordinates, and the same fans again as a wire outline.
#include <GL/gl.h>

#include "camera/camera.h"
#include "render/render.h"
#include "terrain/terrain_gl.h"
#include "ui/ui.h"

int gTerrainQuadsDrawn = 0;
int gTextureQuadsDrawn = 0;

namespace {

constexpr int kShadowAlphaBits = 8;

// The height comes from the height field, so callers give only x and y. The normal goes first
// because glVertex3f takes the normal current at that moment.
void SurfaceVertex(float x, float y, bool withNormal) {
  if (withNormal) {
    const Vector3 normal = CellNormalAt(x, y);
    glNormal3f(normal.x, normal.y, normal.z);
  }
  glVertex3f(x, y, HeightAt(x, y));
}

// Centre, the corners counter-clockwise seen from above with the midpoints of the split edges,
// and corner 0 again: 6 to 10 vertices, the top side in front.
void DrawFan(const TerrainNode& node, bool withNormals) {
  glBegin(GL_TRIANGLE_FAN);
  SurfaceVertex(node.centre2D[0], node.centre2D[1], withNormals);
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    SurfaceVertex(node.CornerX(i), node.CornerY(i), withNormals);
    // The midpoint gets its own height, so a split edge follows the ground there instead of
    // running straight from corner to corner.
    if (node.edgeSplit[i]) {
      SurfaceVertex((node.CornerX(i) + node.CornerX(j)) / 2,
                    (node.CornerY(i) + node.CornerY(j)) / 2, withNormals);
    }
  }
  SurfaceVertex(node.CornerX(0), node.CornerY(0), withNormals);
  glEnd();
}

// s and t run from 0 to 1 across the quad.
void BindQuadTexture(const TerrainNode& node) {
  glBindTexture(GL_TEXTURE_2D, node.texture->name);
  const float w = node.maxX - node.minX, h = node.maxY - node.minY;
  // With minX = 256 and maxX = 384, w is 128 and the plane is (1/128, 0, 0, -2): x = 256 gives s =
  // 0, x = 320 gives 0.5 and x = 384 gives 1.
  const float sPlane[4] = {1 / w, 0, 0, -node.minX / w};
  const float tPlane[4] = {0, 1 / h, 0, -node.minY / h};
  glTexGenfv(GL_S, GL_OBJECT_PLANE, sPlane);
  glTexGenfv(GL_T, GL_OBJECT_PLANE, tPlane);
}

void DrawOutlineOf(const TerrainNode& node) {
  if (!gTerrainFrustum->Intersects(node.bounds)) return;
  ++gTerrainQuadsDrawn;
  if (node.isLeaf) {
    DrawFan(node, false);
    return;
  }
  for (const TerrainNode* child : node.children) DrawOutlineOf(*child);
}

}  // namespace

void RefineTerrain() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  GLint alphaBits = 0;
  glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
  if (alphaBits == kShadowAlphaBits) {
    // Pictures baked under the old setting are out of date, so the whole tree is marked before
    // UpdateTextures runs below.
    if (gShadows != gShadowsBaked) {
      gShadowsBaked = gShadows;
      gTerrainRoot->MarkDirty();
    }
  } else {
    gShadowsBaked = false;
  }

  // The counters are zeroed here because the passes below call themselves for child nodes and
  // could not tell where a frame starts.
  gTerrainQuadsTotal = 0;
  UpdateMesh(*gTerrainRoot, gMeshLod);
  gTexturedQuads = 0;
  gTextureLeaves = 0;
  UpdateTextures(*gTerrainRoot, gTextureLod);
}

void DrawMesh(TerrainNode& node) {
  // A node outside the view drops its whole subtree, so its bounds must enclose those of its
  // children.
  if (!gTerrainFrustum->Intersects(node.bounds)) return;
  ++gTerrainQuadsDrawn;
  // A texture quad may lie above the mesh leaves. Its texture and planes stay current while the
  // recursion draws the fans beneath it, so one picture covers them all.
  if (node.isTextureLeaf && node.texture) {
    ++gTextureQuadsDrawn;
    BindQuadTexture(node);
  }
  if (node.isLeaf) {
    DrawFan(node, true);
    return;
  }
  for (TerrainNode* child : node.children) DrawMesh(*child);
}

void DrawOutline() {
  glPushMatrix();
  const bool lighting = glIsEnabled(GL_LIGHTING);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glColor3f(0, 1, 1);
  glLineWidth(1);
  // The negative offset pulls the lines towards the viewer; at equal depth they would flicker
  // against the filled fans.
  glPolygonOffset(-1.1f, -2);
  glEnable(GL_POLYGON_OFFSET_LINE);
  DrawOutlineOf(*gTerrainRoot);
  glDisable(GL_POLYGON_OFFSET_LINE);
  glEnable(GL_TEXTURE_2D);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  if (lighting) glEnable(GL_LIGHTING);
  glPopMatrix();
}

// Steps of DrawTerrain in the window's context: the mesh, the outline and the statistics.
void DrawTerrainMesh() {
  gTerrainQuadsDrawn = 0;
  gTextureQuadsDrawn = 0;
  glPushMatrix();
  glEnable(GL_TEXTURE_2D);
  // Object-linear generation derives s and t from each vertex's own x and y, using the planes
  // BindQuadTexture sets, so DrawFan sends no texture coordinates.
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glColor3f(1, 1, 1);
  const float white[4] = {1, 1, 1, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
  glEnable(GL_CULL_FACE);
  DrawMesh(*gTerrainRoot);
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_S);
  glPopMatrix();

  if (gDrawOutline) {
    // The outline walks the same nodes again, so without this reset the drawn count would double.
    gTerrainQuadsDrawn = 0;
    DrawOutline();
  }
  StatsPrint("\nTerrain Quads - Total: %d, Drawn: %d", gTerrainQuadsTotal, gTerrainQuadsDrawn);
  StatsPrint("\nTexture Quads - TotalLeaves: %d, Drawn: %d, Textured: %d", gTextureLeaves,
             gTextureQuadsDrawn, gTexturedQuads);
  StatsPrint("\nBaking - Redrawn: %d", gBakesThisFrame);
}

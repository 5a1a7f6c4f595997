// The texture pass over the quadtree and the bake of one texture quad: the terrain-surface
// objects drawn from straight above into the off-screen buffer, the shadows of the nearby
// objects painted over them, the picture copied into the quad's texture.
#include <GL/gl.h>

#include <cmath>

#include "camera/camera.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain_gl.h"

bool gShadowsBaked = false;
int gTexturedQuads = 0;
int gTextureLeaves = 0;
int gBakesThisFrame = 0;
float gShadowDistance = 1250;
float gShadowMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

namespace {

// The node's square widened by half a texel on every side, so that the outermost texels are
// centred on the square's edges and neighbouring quads meet without a seam.
class BakeArea {
 public:
  float left, bottom, right, top;

  explicit BakeArea(const TerrainNode& node) {
    const float hx = (node.maxX - node.minX) * 0.5f / node.texture->width;
    const float hy = (node.maxY - node.minY) * 0.5f / node.texture->height;
    left = node.minX - hx;
    right = node.maxX + hx;
    bottom = node.minY - hy;
    top = node.maxY + hy;
  }
  void Fill() const { glRectf(left, bottom, right, top); }
};

// The object's bounds circle meets the quad's circle (touching counts).
bool TouchesQuad(const TerrainNode& node, const SceneObject& object) {
  const float dx = object.bounds.centre.x - node.centre2D[0];
  const float dy = object.bounds.centre.y - node.centre2D[1];
  return std::sqrt(dx * dx + dy * dy) <= node.radius2D + object.bounds.radius;
}

void DrawTerrainLayers(const TerrainNode& node) {
  for (auto& [key, layer] : gTerrainLayers) {
    for (SceneObject* object : layer) {
      if (TouchesQuad(node, *object) &&
          LargeEnoughToBake(node.bounds.radius, object->bounds.radius)) {
        Draw(*object);
      }
    }
  }
}

bool CastsShadowOn(const SceneObject& object, const TerrainNode& node,
                   const BoundingCylinder& lightVolume) {
  return object.castsShadow && Length(gCameraPos - object.position) <= gShadowDistance &&
         lightVolume.Intersects(object.bounds) &&
         LargeEnoughToBake(node.bounds.radius, object.bounds.radius);
}

}  // namespace

bool LargeEnoughToBake(float quadRadius, float objectRadius) {
  return kTerrainTextureSize / quadRadius * objectRadius >= kSmallestBakedObject;
}

void BakeShadows(const TerrainNode& node) {
  if (gLightDir.z == 0) return;
  const BakeArea area(node);

  // Alpha 0 everywhere, colours untouched.
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  glColor4f(1, 0, 0, 0);
  area.Fill();

  // A point (x, y, z) lands where the ray from it along the light meets z = 0.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  gShadowMatrix[8] = -gLightDir.x / gLightDir.z;
  gShadowMatrix[9] = -gLightDir.y / gLightDir.z;
  glMultMatrixf(gShadowMatrix);
  glMatrixMode(GL_MODELVIEW);

  Vector3 axis = gLightDir;
  Normalize(axis);
  const BoundingCylinder lightVolume(node.bounds.centre, axis, node.bounds.radius);
  glDisable(GL_BLEND);
  glColor4f(0, 0, 0, 1);
  for (SceneObject* object : gSceneObjects) {
    if (!CastsShadowOn(*object, node, lightVolume)) continue;
    glPushMatrix();
    // The shadow falls on the horizontal plane at the terrain height under the object.
    glTranslatef(0, 0, -HeightAt(object->position.x, object->position.y));
    DrawShadowCaster(*object);
    glPopMatrix();
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);

  // Alpha a becomes a / 2 ...
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_BLEND);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  glColor4f(0, 0, 0, 0.5f);
  glBlendFunc(GL_ZERO, GL_SRC_ALPHA);
  area.Fill();
  // ... and every colour is multiplied by 1 - a / 2.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glColor4f(0, 0, 0, 1);
  glBlendFunc(GL_ZERO, GL_ONE_MINUS_DST_ALPHA);
  area.Fill();
  glDisable(GL_BLEND);
}

void Bake(TerrainNode& node) {
  if (!node.texture) return;
  if (++gBakesThisFrame > kBakeBudget) return;  // needsBake stays set for a later frame
  node.needsBake = false;
  const BakeArea area(node);
  // The buffer is the texture's size; its context may have begun with another surface's viewport.
  glViewport(0, 0, node.texture->width, node.texture->height);
  glDisable(GL_DEPTH_TEST);  // later layers and objects paint over earlier ones
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(area.left, area.right, area.bottom, area.top, kBakeNear, kBakeFar);
  glMatrixMode(GL_MODELVIEW);

  glClearColor(kBakeBackground, kBakeBackground, kBakeBackground, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  DrawTerrainLayers(node);
  if (gShadowsBaked) BakeShadows(node);

  glBindTexture(GL_TEXTURE_2D, node.texture->name);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, node.texture->width, node.texture->height);
}

void UpdateTextures(TerrainNode& node, LodVisitor& rule) {
  if (node.texture) ++gTexturedQuads;
  if (node.isTextureLeaf) ++gTextureLeaves;
  const int answer = rule.Evaluate(node);
  if (answer == 1) {
    if (node.isLeaf) node.Split();
    node.isTextureLeaf = false;
    node.ReleaseTexture();
    for (TerrainNode* child : node.children) child->isTextureLeaf = true;
    for (TerrainNode* child : node.children) UpdateTextures(*child, rule);
  } else if (answer == -1) {
    for (TerrainNode* child : node.children) {
      child->isTextureLeaf = false;
      child->ReleaseTexture();
    }
    node.isTextureLeaf = true;
  } else if (!node.isTextureLeaf && !node.isLeaf) {
    for (TerrainNode* child : node.children) UpdateTextures(*child, rule);
  }

  if (gTerrainFrustum->range.Intersects(node.bounds)) {
    if (!node.texture && node.isTextureLeaf) {
      node.texture = gTexturePool.Acquire();
      node.needsBake = true;
    }
    if (node.texture && node.needsBake) Bake(node);
  } else {
    node.ReleaseTexture();  // needsBake keeps its value
  }
}

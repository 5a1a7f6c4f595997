// Model drawing: placement, the display list of each model, the two passes over its
// triangles, selection names while picking, and the reduced drawing for terrain shadows.
#include <GL/gl.h>

#include <cmath>

#include "camera/camera.h"
#include "core/core.h"
#include "geometry/geometry.h"
#include "render/render.h"
#include "scene/scene.h"
#include "ui/ui.h"

namespace {

constexpr float kRadiansToDegrees = static_cast<float>(kRadToDeg);
// An object is skipped when its radius is below this fraction of its distance from the camera.
constexpr float kSmallObjectRatio = 0.02f;
const float kWhite[4] = {1, 1, 1, 1};

// A material with specialFlag belongs to neither pass, so its triangles are not drawn, though
// DrawPickingTriangles still offers them to a pick.
bool TexturedPass(const ObjectMaterial& material) {
  return material.textured && !material.specialFlag;
}

bool UntexturedPass(const ObjectMaterial& material) {
  return !material.textured && !material.specialFlag;
}

// Sets both because GL takes the material while lighting is on and the current colour while it is
// off.
void SetColourAndMaterial(const float colour[4]) {
  glColor4fv(colour);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
}

// glVertex emits the corner with the current attributes, so the texture coordinates and normal
// must come first.
void Corner(const ObjectVertex& vertex) {
  glTexCoord2f(vertex.u, vertex.v);
  glNormal3f(vertex.nx, vertex.ny, vertex.nz);
  glVertex3f(vertex.x, vertex.y, vertex.z);
}

const ObjectVertex& CornerVertex(const ObjectModel& model, const ObjectTriangle& triangle, int k) {
  return model.vertices[triangle.corners[k]];
}

// Draw has already pushed the object's id, so a hit record holds the id and then the triangle
// index. Names cannot change inside glBegin, which is why each triangle has a primitive of its
// own.
void DrawPickingTriangles(const ObjectModel& model) {
  for (size_t j = 0; j < model.triangles.size(); ++j) {
    gVisibleTris.value += 1;
    glPushName(static_cast<GLuint>(j));
    glBegin(GL_TRIANGLES);
    for (int k = 0; k < 3; ++k) {
      const ObjectVertex& vertex = CornerVertex(model, model.triangles[j], k);
      glVertex3f(vertex.x, vertex.y, vertex.z);
    }
    glEnd();
    glPopName();
  }
}

// Consecutive triangles of one material share a primitive and a texture binding.
void DrawTexturedPass(const ObjectModel& model) {
  // True while a primitive is open. It also guards the k - 1 below, since it stays false until a
  // triangle has been drawn. Textured materials 2, 2, 5, 2 bind three times and count one
  // neighbour.
  bool open = false;
  for (size_t k = 0; k < model.triangles.size(); ++k) {
    const ObjectTriangle& triangle = model.triangles[k];
    const ObjectMaterial& material = model.materials[triangle.material];
    if (!TexturedPass(material)) continue;
    gVisibleTris.value += 1;
    // Compared with the triangle before in the array, even when that one was not drawn here.
    if (open && triangle.material == model.triangles[k - 1].material) {
      gNeighbourTriTex.value += 1;
    } else {
      // A texture cannot be bound inside a primitive, so the open one ends first.
      if (open) glEnd();
      glBindTexture(GL_TEXTURE_2D, material.texture.glName);
      glBegin(GL_TRIANGLES);
      open = true;
    }
    for (int c = 0; c < 3; ++c) Corner(CornerVertex(model, triangle, c));
  }
  if (open) glEnd();
}

// Needs at least one material, which DrawFaces checks. The first material's colour serves for all
// the untextured triangles.
void DrawUntexturedPass(const ObjectModel& model) {
  const Vector4& first = model.materials[0].colour;
  const float colour[4] = {first.x, first.y, first.z, first.w};
  SetColourAndMaterial(colour);
  glBegin(GL_TRIANGLES);
  for (const ObjectTriangle& triangle : model.triangles) {
    if (!UntexturedPass(model.materials[triangle.material])) continue;
    gVisibleTris.value += 1;
    for (int c = 0; c < 3; ++c) {
      const ObjectVertex& vertex = CornerVertex(model, triangle, c);
      glNormal3f(vertex.nx, vertex.ny, vertex.nz);
      glVertex3f(vertex.x, vertex.y, vertex.z);
    }
  }
  glEnd();
}

void CompileDisplayList(ObjectModel& model) {
  DebugTrace("\nGenerating display list for '%s'", model.name.c_str());
  double t0 = TimeNow();
  // Before glNewList, so that the texture uploads do not become part of the list, and before
  // DrawFaces, since loading can turn a material untextured and so move its triangles to the other
  // pass.
  LoadModelTextures(model);
  GLuint list = glGenLists(1);
  if (list == 0) {
    // No list to be had: draw directly this time and try again next frame.
    DrawFaces(model, false);
    return;
  }
  glNewList(list, GL_COMPILE);
  // GL_COMPILE records without drawing, so the list is called once below for the current frame.
  // The state changes in DrawFaces are recorded too and repeat on each call.
  DrawFaces(model, false);
  glEndList();
  model.displayList = list;
  model.listBuilt = true;
  glCallList(list);
  DebugTrace(", took %.3fms", (TimeNow() - t0) * 1000);
}

}  // namespace

// GL applies these to a vertex in reverse: scale, rotation about x, y and z, then the move to the
// object's position.
void ApplyTransform(const SceneObject& object) {
  glTranslatef(object.position.x, object.position.y, object.position.z);
  if (object.alwaysFace) {
    // Turns about the vertical axis only and ignores the stored rotation. The local +y axis ends
    // up pointing at the camera: with dx = 10 and dy = 0 the angle is -90 degrees, which takes +y
    // to +x.
    float dx = gCameraPos.x - object.position.x;
    float dy = gCameraPos.y - object.position.y;
    glRotatef(std::atan2(-dx, dy) * kRadiansToDegrees, 0, 0, 1);
  } else {
    glRotatef(object.rotation.z * kRadiansToDegrees, 0, 0, 1);
    glRotatef(object.rotation.y * kRadiansToDegrees, 0, 1, 0);
    glRotatef(object.rotation.x * kRadiansToDegrees, 1, 0, 0);
  }
  glScalef(object.scale, object.scale, object.scale);
}

void Draw(SceneObject& object) {
  if (!object.model) return;
  ObjectModel& model = *object.model;
  glPushMatrix();
  ApplyTransform(object);
  if (gPicking) {
    glPushName(static_cast<GLuint>(object.id));
    DrawFaces(model, true);
    glPopName();
  } else {
    // Lighting is switched back on only if it was on before, so an unlit object does not enable it
    // for those that follow.
    bool relight = object.unlit && glIsEnabled(GL_LIGHTING);
    if (relight) glDisable(GL_LIGHTING);
    if (!model.materials.empty() || gDrawModelsWithoutMaterials) {
      gVisibleDisplayLists.value += 1;
      // Calling a list runs none of the counting code in the passes, so the model's totals are
      // added here. On the first draw the passes count the triangles while the list is compiled.
      if (model.listBuilt) {
        gVisibleVerts.value += static_cast<int>(model.vertices.size());
        gVisibleTris.value += static_cast<int>(model.triangles.size());
        glCallList(model.displayList);
      } else {
        CompileDisplayList(model);
      }
    }
    if (relight) glEnable(GL_LIGHTING);
  }
  glPopMatrix();
}

void DrawFaces(ObjectModel& model, bool loadTextures) {
  if (loadTextures) LoadModelTextures(model);
  // Overlays are pulled towards the viewer so that they win over a surface in the same plane, and
  // write no depth so that they do not hide what is drawn later.
  if (model.overlay) {
    if (!gPicking) glDepthMask(GL_FALSE);
    glPolygonOffset(-2, -3);
    glEnable(GL_POLYGON_OFFSET_FILL);
  }
  if (gPicking) {
    DrawPickingTriangles(model);
  } else if (!model.materials.empty()) {
    glEnable(GL_TEXTURE_2D);
    // Translucent models blend by alpha; the others drop texels with alpha of 0.5 or less and draw
    // the rest opaque.
    if (model.translucent) {
      glDisable(GL_ALPHA_TEST);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
      glDisable(GL_BLEND);
      glEnable(GL_ALPHA_TEST);
      glAlphaFunc(GL_GREATER, 0.5f);
    }
    SetColourAndMaterial(kWhite);
    DrawTexturedPass(model);
    glDisable(GL_TEXTURE_2D);
    DrawUntexturedPass(model);
  }
  if (model.overlay) {
    glDisable(GL_POLYGON_OFFSET_FILL);
    if (!gPicking) glDepthMask(GL_TRUE);
  }
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_BLEND);
}

void DrawShadowCaster(SceneObject& object) {
  if (!object.model) return;
  ObjectModel& model = *object.model;
  // Textures are created before any primitive opens; a texture that cannot be decoded makes its
  // material untextured, and its triangles are drawn in the untextured loop below.
  LoadModelTextures(model);
  glPushMatrix();
  ApplyTransform(object);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  // Adds the texture colours to what is already in the target; blending is off again before the
  // untextured triangles.
  glBlendFunc(GL_ONE, GL_ONE);
  bool open = false;
  for (size_t k = 0; k < model.triangles.size(); ++k) {
    const ObjectTriangle& triangle = model.triangles[k];
    const ObjectMaterial& material = model.materials[triangle.material];
    if (!TexturedPass(material)) continue;
    // Groups triangles by material as DrawTexturedPass does, but sends no normals and leaves the
    // statistics alone.
    if (!open || triangle.material != model.triangles[k - 1].material) {
      if (open) glEnd();
      glBindTexture(GL_TEXTURE_2D, material.texture.glName);
      glBegin(GL_TRIANGLES);
      open = true;
    }
    for (int c = 0; c < 3; ++c) {
      const ObjectVertex& vertex = CornerVertex(model, triangle, c);
      glTexCoord2f(vertex.u, vertex.v);
      glVertex3f(vertex.x, vertex.y, vertex.z);
    }
  }
  if (open) glEnd();
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  for (const ObjectTriangle& triangle : model.triangles) {
    if (!UntexturedPass(model.materials[triangle.material])) continue;
    glBegin(GL_TRIANGLES);
    for (int c = 0; c < 3; ++c) {
      const ObjectVertex& vertex = CornerVertex(model, triangle, c);
      glVertex3f(vertex.x, vertex.y, vertex.z);
    }
    glEnd();
  }
  glPopMatrix();
}

// A pick runs through here as well, so objects culled from view cannot be selected either.
void DrawObjects() {
  glEnable(GL_CULL_FACE);
  for (SceneObject* object : gSceneObjects) {
    // Without the frustums (before InitGL made them) nothing is culled.
    if (gModelFrustum && !gModelFrustum->Intersects(object->bounds)) continue;
    float distance = Length(object->position - gCameraPos);
    // An object of radius 1 is drawn up to a distance of 50; at 60 the product is 1.2 and it is
    // skipped.
    if (distance * kSmallObjectRatio > object->bounds.radius) continue;
    Draw(*object);
  }
  glDisable(GL_CULL_FACE);
}

// Clearing the list fields makes the next Draw compile a new list and load the textures again.
void ReleaseModelGL(ObjectModel& model) {
  if (model.listBuilt && model.displayList != 0) glDeleteLists(model.displayList, 1);
  model.listBuilt = false;
  model.displayList = 0;
  for (ObjectMaterial& material : model.materials) ReleaseTexture(material.texture);
}

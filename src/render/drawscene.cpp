// One picture of the level: fog, sky, objects, terrain and the outline of the selection.
#include <GL/gl.h>

#include "camera/camera.h"
#include "core/core.h"
#include "geometry/geometry.h"
#include "render/render.h"
#include "scene/scene.h"
#include "ui/ui.h"

void (*gTerrainDrawHook)() = nullptr;

namespace {

// Fog starts at these fractions of the far plane: close for the sky, far for everything else.
constexpr float kSkyFogStart = 0.1f;
constexpr float kSceneFogStart = 0.8f;

void StartFog() {
  const float colour[4] = {1, 1, 1, 0.5f};
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, gFarPlane * kSkyFogStart);
  glFogf(GL_FOG_END, gFarPlane);
  glFogfv(GL_FOG_COLOR, colour);
  glHint(GL_FOG_HINT, GL_DONT_CARE);
}

void TriangleOutline(const ObjectModel& model, const ObjectTriangle& triangle) {
  glBegin(GL_TRIANGLES);
  for (int k = 0; k < 3; ++k) {
    const ObjectVertex& vertex = model.vertices[triangle.corners[k]];
    glVertex3f(vertex.x, vertex.y, vertex.z);
  }
  glEnd();
}

void DrawSelectionOutline(const SceneObject& object) {
  const ObjectModel* model = object.model;
  if (!model) return;
  glPushAttrib(GL_TEXTURE_BIT | GL_ENABLE_BIT | GL_POLYGON_BIT);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glPolygonOffset(-1.1f, -2);
  glEnable(GL_POLYGON_OFFSET_LINE);
  glPushMatrix();
  ApplyTransform(object);

  glColor3f(1.0f, 0.5f, 0.8f);
  glLineWidth(1.0f);
  for (const ObjectTriangle& triangle : model->triangles) TriangleOutline(*model, triangle);

  glPolygonOffset(-2, -4);
  glColor3f(1.0f, 0.8f, 0.8f);
  glLineWidth(2.5f);
  if (gSelectedTri >= 0 && static_cast<size_t>(gSelectedTri) < model->triangles.size()) {
    TriangleOutline(*model, model->triangles[gSelectedTri]);
  }
  glPopMatrix();
  glPopAttrib();
}

}  // namespace

void DrawScene() {
  gVisibleVerts.value = 0;
  gVisibleTris.value = 0;
  gVisibleDisplayLists.value = 0;
  gNeighbourTriTex.value = 0;

  if (gFog) StartFog();
  // The sky has no names and is drawn without depth, behind everything: while picking it would
  // only hide the objects in front of it from the pick.
  if (!gPicking) DrawSky();
  if (gFog) glFogf(GL_FOG_START, gFarPlane * kSceneFogStart);
  DrawObjects();
  if (gTerrainDrawHook) gTerrainDrawHook();
  if (!gPicking && gSelected) DrawSelectionOutline(*gSelected);
  if (gFog) glDisable(GL_FOG);

  StatsPrint("\nNumVerts: %d", gVisibleVerts.value);
  StatsPrint("\nNumTris: %d", gVisibleTris.value);
  StatsPrint("\nNumDisplayLists: %d", gVisibleDisplayLists.value);
}

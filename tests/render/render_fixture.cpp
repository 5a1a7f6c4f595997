/*
 * Gives each drawing test a fresh global scene, camera, counters and set of render options on top
 * of the base class's GL context, and clears them again afterwards. The helpers chain: texture
 * records become a model's materials, triangles name a material by index, and a placed object
 * brings the model into the scene. Since scene and camera are globals, the drawing functions see
 * these changes without being passed anything. Textures added here still need InstallTextures
 * before they can be drawn.
 */
#include "render_fixture.h"

#include <GL/glu.h>

#include "level/level.h"

void RenderTest::SetUp() {
  HeadlessGLTest::SetUp();
  // A fatal assertion leaves only the function it fails in, so the base's failure has to be
  // checked before the set-up goes on.
  if (HasFatalFailure()) return;
  SetPlatform(&platform);
  ResetScene();
  pid.Clear();
  ResetCounters();
  ResetRenderOptions();
  ResetCamera();
  gAutoGenMipmaps = true;
  gTerrainDrawHook = nullptr;
  CreateFrustums();
  gGLCalls.Stop();
  gGLCalls.calls.clear();
}

void RenderTest::TearDown() {
  gGLCalls.Stop();
  ResetScene();  // the release hook deletes display lists and textures in this context
  gSkyTexture.reset();
  gModelReleaseHook = nullptr;
  gLevelGLHooks = LevelGLHooks();
  gTerrainDrawHook = nullptr;
  DeleteFrustums();
  pid.Clear();
  SetPlatform(nullptr);
  HeadlessGLTest::TearDown();
}

int RenderTest::AddTexture(int side, uint8_t index, uint32_t transparent) {
  if (textures.palettes.empty()) textures.AddPalette(RampPalette());
  return textures.AddTexture(PlainSpec(side, side, transparent),
                             std::vector<uint8_t>(static_cast<size_t>(side) * side, index));
}

ObjectModel& RenderTest::AddModel(const std::vector<int>& records) {
  gModelList.push_back(std::make_unique<ObjectModel>());
  ObjectModel& model = *gModelList.back();
  model.name = "model " + std::to_string(gModelList.size());
  model.kind = 2;
  for (int record : records) {
    ObjectMaterial material;
    material.colour = Vector4(0.25f, 0.5f, 0.75f, 1);
    if (record >= 0) {
      material.textured = 1;
      material.texture.recordIndex = record;
    }
    model.materials.push_back(std::move(material));
  }
  return model;
}

void RenderTest::AddTriangle(ObjectModel& model, int material, Vector3 a, Vector3 b, Vector3 c) {
  ObjectTriangle triangle;
  const float uv[3][2] = {{0, 0}, {1, 0}, {1, 1}};
  const Vector3 corners[3] = {a, b, c};
  for (int k = 0; k < 3; ++k) {
    ObjectVertex vertex;
    vertex.u = uv[k][0];
    vertex.v = uv[k][1];
    vertex.nz = 1;
    vertex.x = corners[k].x;
    vertex.y = corners[k].y;
    vertex.z = corners[k].z;
    // The index is taken before the push, so it names the vertex about to be added. Corners are
    // never shared: a model's second triangle gets 3, 4 and 5.
    triangle.corners[k] = static_cast<int32_t>(model.vertices.size());
    model.vertices.push_back(vertex);
  }
  triangle.material = material;
  model.triangles.push_back(triangle);
}

SceneObject& RenderTest::Place(ObjectModel& model, Vector3 position) {
  SceneObject* object = new SceneObject();
  object->model = &model;
  object->position = position;
  object->ComputeBounds();
  gSceneObjects.push_back(object);
  return *object;
}

void RenderTest::LookFrom(Vector3 position) {
  gCameraPos = position;
  gCameraYaw = 0;
  gCameraPitch = 0;
  UpdateFrustums();
}

void RenderTest::LoadCameraMatrices() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(kFieldOfView, static_cast<double>(Width()) / Height(), gNearPlane, gFarPlane);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  SetupCamera();
}

int RenderTest::FeedbackPolygons(const std::function<void()>& draw) {
  std::vector<GLfloat> buffer(1 << 16);
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  // Leaving feedback mode returns the number of floats written, or a negative number on overflow,
  // in which case the loop does not run and the count is 0. A triangle takes 11 floats: token,
  // corner count and three xyz corners. Clipping can add corners, so the count is read from the
  // buffer.
  int used = glRenderMode(GL_RENDER);
  int polygons = 0;
  for (int i = 0; i < used;) {
    GLfloat token = buffer[i++];
    if (token == GL_POLYGON_TOKEN) {
      int corners = static_cast<int>(buffer[i++]);
      i += corners * 3;
      ++polygons;
    } else if (token == GL_POINT_TOKEN) {
      i += 3;
    } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      i += 6;
    } else if (token == GL_PASS_THROUGH_TOKEN) {
      i += 1;
    } else {
      i += 3;  // bitmap, draw-pixel and copy-pixel tokens carry one vertex
    }
  }
  return polygons;
}

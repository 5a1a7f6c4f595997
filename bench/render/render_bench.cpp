// Frames of the demo level and of a dense scene, drawn as RenderFrame draws them, and picks, in
// a window-less 800 x 600 GL context on whatever driver EGL offers (llvmpipe in CI).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <memory>
#include <string>

#include "camera/camera.h"
#include "core/core.h"
#include "demolevel.h"
#include "egl_context.h"
#include "location/location.h"
#include "render/render.h"
#include "scene/scene.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

HeadlessGLContext* Context() {
  static HeadlessGLContext* context = [] {
    auto* created = new HeadlessGLContext;
    if (!created->Create(kWidth, kHeight)) return static_cast<HeadlessGLContext*>(nullptr);
    glViewport(0, 0, kWidth, kHeight);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    const float ambient[4] = {0.4f, 0.4f, 0.4f, 1}, diffuse[4] = {0.6f, 0.6f, 0.6f, 1};
    glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    glEnable(GL_LIGHT1);
    glEnable(GL_NORMALIZE);
    CreateFrustums();
    return created;
  }();
  return context;
}

void LoadDemoLevel() {
  ResetScene();
  std::string error;
  WriteDemoLevel("render_bench_demo", error);
  gLevelName = kDemoLevelName;
  gGrfPath = "render_bench_demo/data/demo.grf";
  gPidPath = "render_bench_demo/data/demo-130.pid";
  gSwpPath = "render_bench_demo/demo-130.swp";
  InitModels();
  gAutoGenMipmaps = true;
}

// A grid of count objects, each of one 250-triangle model, all in view.
void LoadDenseScene(int count) {
  ResetScene();
  gModelList.push_back(std::make_unique<ObjectModel>());
  ObjectModel& model = *gModelList.back();
  model.materials.resize(1);
  model.materials[0].colour = Vector4(0.6f, 0.5f, 0.4f, 1);
  for (int i = 0; i < 250; ++i) {
    float x = static_cast<float>(i % 25) * 0.1f, z = static_cast<float>(i / 25) * 0.2f;
    ObjectTriangle triangle;
    for (int k = 0; k < 3; ++k) {
      ObjectVertex vertex;
      vertex.x = x + (k == 1 ? 0.1f : 0);
      vertex.z = z + (k == 2 ? 0.2f : 0);
      vertex.ny = -1;
      triangle.corners[k] = static_cast<int32_t>(model.vertices.size());
      model.vertices.push_back(vertex);
    }
    model.triangles.push_back(triangle);
  }
  for (int i = 0; i < count; ++i) {
    auto* object = new SceneObject();
    object->model = &model;
    object->position =
        Vector3(static_cast<float>(i % 20) * 3 - 30, 20 + static_cast<float>(i / 20) * 3, 0);
    object->ComputeBounds();
    gSceneObjects.push_back(object);
  }
  gCameraPos = Vector3(0, -10, 1);
  gCameraYaw = gCameraPitch = 0;
}

void Frame() {
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(kFieldOfView, static_cast<double>(kWidth) / kHeight, gNearPlane, gFarPlane);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  SetupCamera();
  const float light[4] = {-gLightDir.x, -gLightDir.y, -gLightDir.z, 0};
  glLightfv(GL_LIGHT1, GL_POSITION, light);
  glEnable(GL_LIGHTING);
  DrawScene();
  glDisable(GL_LIGHTING);
  glFinish();
}

void ReportFrames(benchmark::State& state) {
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles"] = gVisibleTris.value;
}

void BM_DemoLevelFrame(benchmark::State& state) {
  if (!Context()) return state.SkipWithError("no window-less GL context");
  LoadDemoLevel();
  Frame();  // textures and display lists
  for (auto _ : state) Frame();
  ReportFrames(state);
}
BENCHMARK(BM_DemoLevelFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DenseSceneFrame(benchmark::State& state) {
  if (!Context()) return state.SkipWithError("no window-less GL context");
  LoadDenseScene(static_cast<int>(state.range(0)));
  Frame();
  for (auto _ : state) Frame();
  ReportFrames(state);
}
BENCHMARK(BM_DenseSceneFrame)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PickDemoLevel(benchmark::State& state) {
  if (!Context()) return state.SkipWithError("no window-less GL context");
  LoadDemoLevel();
  Frame();
  unsigned names[2];
  for (auto _ : state) benchmark::DoNotOptimize(PickObject(kWidth / 2, kHeight / 2, names));
}
BENCHMARK(BM_PickDemoLevel)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

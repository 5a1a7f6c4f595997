// Frames of the demo level and of a dense scene, drawn as RenderFrame draws them, and picks, in
// a window-less 800 x 600 GL context on whatever driver EGL offers (llvmpipe in CI).
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <memory>
#include <string>

#include "bench_frame.h"
#include "camera/camera.h"
#include "core/core.h"
#include "render/render.h"
#include "scene/scene.h"

namespace {

// A grid of count objects, each of one 250-triangle model, all in view.
void LoadDenseScene(int count) {
  ResetScene();
  gModelList.push_back(std::make_unique<ObjectModel>());
  ObjectModel& model = *gModelList.back();
  model.materials.resize(1);
  model.materials[0].colour = Vector4(0.6f, 0.5f, 0.4f, 1);
  // Triangles fill 25 columns of 0.1 by 10 rows of 0.2 in the x-z plane. Triangle 26 starts at x
  // 0.1, z 0.2. Corners are not shared, so the model gets 750 vertices, and their normals point
  // along -y, to the side the camera stands on.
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
    // Rows of 20 objects, 3 units apart. Object 45 lands at x = 5 * 3 - 30 = -15, y = 20 + 2 * 3 =
    // 26.
    object->position =
        Vector3(static_cast<float>(i % 20) * 3 - 30, 20 + static_cast<float>(i / 20) * 3, 0);
    // Comes after the model and position are set, so both are in place for the bounds.
    object->ComputeBounds();
    gSceneObjects.push_back(object);
  }
  gCameraPos = Vector3(0, -10, 1);
  gCameraYaw = gCameraPitch = 0;
}

void ReportFrames(benchmark::State& state) {
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Read once after the loop, so it tells what the last frame left, not a sum over the iterations.
  state.counters["triangles"] = gVisibleTris.value;
}

void BM_DemoLevelFrame(benchmark::State& state) {
  if (!BenchContext()) return state.SkipWithError("no window-less GL context");
  LoadDemoLevel();
  BenchFrame();  // textures and display lists
  for (auto _ : state) BenchFrame();
  ReportFrames(state);
}
// Real time, because a software driver may draw on threads of its own, whose work the CPU time of
// this thread would miss.
BENCHMARK(BM_DemoLevelFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DenseSceneFrame(benchmark::State& state) {
  if (!BenchContext()) return state.SkipWithError("no window-less GL context");
  LoadDenseScene(static_cast<int>(state.range(0)));
  // An untimed first frame, so that one-time setup stays out of the measurement.
  BenchFrame();
  for (auto _ : state) BenchFrame();
  ReportFrames(state);
}
BENCHMARK(BM_DenseSceneFrame)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PickDemoLevel(benchmark::State& state) {
  if (!BenchContext()) return state.SkipWithError("no window-less GL context");
  LoadDemoLevel();
  BenchFrame();
  unsigned names[2];
  for (auto _ : state)
    benchmark::DoNotOptimize(PickObject(kBenchWidth / 2, kBenchHeight / 2, names));
}
BENCHMARK(BM_PickDemoLevel)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

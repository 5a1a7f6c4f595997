// The height field rebuild on a generated scene of 5 000 objects, on every core and on one,
// against one streaming pass over the grid, and the mesh pass per frame along a camera path.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "terrain/scene_builder.h"
#include "terrain/smoothing.h"
#include "terrain/terrain.h"

namespace {

constexpr int kObjects = 5000;

std::vector<Vector3> Ring(int count, float radius, float z) {
  std::vector<Vector3> ring;
  for (int i = 0; i < count; ++i) {
    float a = 6.2831853f * i / count;
    ring.push_back({radius * std::cos(a), radius * std::sin(a), z});
  }
  return ring;
}

// Trees (a thin base, a canopy), houses (a box with a roof), flat ground tiles, rocks and
// fences: 8 to 200 vertices each.
std::vector<ObjectModel*> MakeModels() {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> unit(-1, 1);
  std::vector<ObjectModel*> models;
  std::vector<Vector3> tree = Ring(6, 0.3f, 0);
  for (float z : {2.5f, 3.5f, 4.5f, 5.5f}) {
    std::vector<Vector3> canopy = Ring(12, 2.0f, z);
    tree.insert(tree.end(), canopy.begin(), canopy.end());
  }
  models.push_back(AddModel(tree));
  std::vector<Vector3> house;
  for (float z : {0.0f, 3.0f})
    for (Vector3 corner :
         {Vector3(-2, -3, z), Vector3(2, -3, z), Vector3(2, 3, z), Vector3(-2, 3, z)})
      house.push_back(corner);
  for (int i = 0; i < 192; ++i) house.push_back({unit(random) * 2, unit(random) * 3, 3.5f + i % 5});
  models.push_back(AddModel(house));
  std::vector<Vector3> tile;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) tile.push_back({x - 4.0f, y - 4.0f, 0});
  models.push_back(AddModel(tile));
  std::vector<Vector3> rock;
  for (int i = 0; i < 40; ++i) {
    rock.push_back({unit(random) * 1.5f, unit(random) * 1.5f, std::fabs(unit(random))});
  }
  models.push_back(AddModel(rock));
  std::vector<Vector3> fence;
  for (int i = 0; i < 8; ++i) {
    fence.push_back({i * 1.0f, 0, 0});
    fence.push_back({i * 1.0f, 0, 1.2f});
  }
  models.push_back(AddModel(fence));
  return models;
}

size_t BuildScene(int objects) {
  ResetScene();
  std::vector<ObjectModel*> models = MakeModels();
  std::mt19937 random(11);
  std::uniform_real_distribution<float> place(-800, 800), lift(-1, 30), turn(-3.14f, 3.14f);
  size_t vertices = 0;
  for (int i = 0; i < objects; ++i) {
    ObjectModel* model = models[i % models.size()];
    Vector3 rotation(turn(random) * 0.05f, turn(random) * 0.05f, turn(random));
    AddSceneObject(model, Vector3(place(random), place(random), lift(random)),
                   0.8f + 0.4f * (i % 3), rotation);
    vertices += model->vertices.size();
  }
  return vertices;
}

void StartTerrain(const Vector3& camera) {
  ResetTerrain();
  gCameraPos = camera;
  gTerrainEnabled = true;
  InitTerrain();
}

// One read and one write of every cell: the absolute-value step of a rebuild.
double StreamingPassSeconds() {
  auto start = std::chrono::steady_clock::now();
  AbsoluteCells(gHeightGrid.heights.data(), gHeightGrid.heights.size());
  benchmark::ClobberMemory();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_StreamingPass(benchmark::State& state) {
  StartTerrain(Vector3(0, 0, 5));
  for (auto _ : state) {
    AbsoluteCells(gHeightGrid.heights.data(), gHeightGrid.heights.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * gHeightGrid.heights.size() * sizeof(float) * 2);
}
BENCHMARK(BM_StreamingPass)->Unit(benchmark::kMicrosecond);

double RebuildSeconds() {
  auto start = std::chrono::steady_clock::now();
  RebuildHeights(gCameraPos);
  benchmark::ClobberMemory();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Argument: the number of objects (0: the grid passes alone). Each iteration times a rebuild
// on every core (the timed part: the objects measured and the grid smoothed by threads), then
// the streaming pass twice: right after the rebuild (pass_after_us, the cache as a rebuild
// leaves it) and once more (pass_us, warm), then a rebuild on one core. ratio = fastest rebuild /
// fastest warm pass, and single_core_ratio the same for the one-core rebuilds, all from the same
// iterations (target: a ratio of at most 40 with 5 000 objects).
void BM_RebuildHeights(benchmark::State& state) {
  size_t vertices = BuildScene(static_cast<int>(state.range(0)));
  StartTerrain(Vector3(0, 0, 5));
  double rebuild = 1e9, single = 1e9, pass = 1e9, after = 1e9;
  for (auto _ : state) {
    gRebuildThreads = 0;
    rebuild = std::min(rebuild, RebuildSeconds());
    state.PauseTiming();
    after = std::min(after, StreamingPassSeconds());
    pass = std::min(pass, StreamingPassSeconds());
    gRebuildThreads = 1;
    single = std::min(single, RebuildSeconds());
    gRebuildThreads = 0;
    state.ResumeTiming();
  }
  state.counters["best_ms"] = rebuild * 1e3;
  state.counters["single_core_ms"] = single * 1e3;
  state.counters["pass_us"] = pass * 1e6;
  state.counters["pass_after_us"] = after * 1e6;
  state.counters["ratio"] = rebuild / pass;
  state.counters["single_core_ratio"] = single / pass;
  state.counters["vertices"] = static_cast<double>(vertices);
  ResetTerrain();
  ResetScene();
}
BENCHMARK(BM_RebuildHeights)->Arg(0)->Arg(kObjects)->Unit(benchmark::kMillisecond);

// A flight low over the generated scene: along a wavy line at 30 units per second, 60 frames
// per second, rising and sinking between 1 and 25 units above the ground.
void BM_UpdateMeshPerFrame(benchmark::State& state) {
  BuildScene(kObjects);
  StartTerrain(Vector3(-300, -200, 5));
  std::vector<Vector3> path;
  for (int frame = 0; frame < 1200; ++frame) {
    float t = frame / 60.0f;
    float x = -300 + 30 * t, y = -200 + 60 * std::sin(t * 0.3f);
    path.push_back({x, y, HeightAt(x, y) + 13 + 12 * std::sin(t * 0.7f)});
  }
  size_t frame = 0;
  double nodes = 0;
  for (auto _ : state) {
    gCameraPos = path[frame++ % path.size()];
    gTerrainQuadsTotal = 0;
    UpdateMesh(*gTerrainRoot, gMeshLod);
    nodes += gTerrainQuadsTotal;
  }
  state.counters["nodes"] = nodes / state.iterations();
  ResetTerrain();
  ResetScene();
}
BENCHMARK(BM_UpdateMeshPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

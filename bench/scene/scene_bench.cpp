// The whole level load (InitModels: archive, texture directory, SWP, scene build) of generated
// levels, against grf.Load of the same archive alone, in the same process. Levels of 5 000,
// 20 000 and 80 000 placed objects over one model per ten objects (kinds 1 and 2, textured).
// Counters: "ratio" is InitModels time over grf.Load time; "build_ratio" the rest of the load
// (everything after the archive) over grf.Load time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "core/core.h"
#include "location/location.h"
#include "platform/platform.h"
#include "scene/scene.h"
#include "scenekit/scenekit.h"

namespace {

constexpr int kObjectsPerModel = 10;
constexpr int kTextureCount = 64;

std::string TextureName(int i) {
  return "textures\\bench\\surface_" + std::to_string(i);
}

// A kind-2 grid of side × side quads over (side + 1)² positions, two materials in stripes.
Geometry2Spec Grid2(int side) {
  Geometry2Spec g;
  for (int y = 0; y <= side; ++y) {
    for (int x = 0; x <= side; ++x) {
      g.positions.push_back(
          Vector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>((x * y) % 3)));
      Vertex2Spec v;
      v.positionIndex = static_cast<uint32_t>(g.positions.size() - 1);
      v.u = static_cast<float>(x) / side;
      v.v = static_cast<float>(y) / side;
      g.vertices.push_back(v);
    }
  }
  while (g.vertices.size() % 3) g.vertices.push_back(g.vertices.back());
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      int32_t corner = y * (side + 1) + x;
      Face2Spec face;
      face.corners = {corner, corner + 1, corner + side + 2, corner + side + 1};
      face.material = y % 2;
      g.faces.push_back(face);
    }
  }
  return g;
}

// A kind-1 band of side quads with its mapping (positions and texture coordinates shared).
void Band1(int side, Geometry1Spec& g, Mapping1Spec& m) {
  for (int x = 0; x <= side; ++x) {
    for (int z = 0; z < 2; ++z) {
      g.positions.push_back(Vector3(static_cast<float>(x), 0, static_cast<float>(z)));
      m.texCoords.push_back(TexCoord{static_cast<float>(x) / side, static_cast<float>(z)});
    }
  }
  for (uint32_t x = 0; x < static_cast<uint32_t>(side); ++x) {
    uint32_t a = 2 * x, b = a + 1, c = a + 2, d = a + 3;
    g.faces.push_back({a, c, b});
    g.faces.push_back({b, c, d});
    m.triangles.push_back(
        {static_cast<int32_t>(a), static_cast<int32_t>(c), static_cast<int32_t>(b)});
    m.triangles.push_back(
        {static_cast<int32_t>(b), static_cast<int32_t>(c), static_cast<int32_t>(d)});
    m.materials.push_back(0);
    m.materials.push_back(x % 2);
  }
}

class BenchLevel {
 public:
  std::string folder, grf, pid, swp;
  size_t grfBytes = 0;
};

// Written once per size into a temporary folder, removed at exit.
const BenchLevel& LevelOf(int objects) {
  static std::map<int, BenchLevel> levels;
  if (levels.empty()) {
    std::atexit([] {
      std::error_code ignored;
      for (const auto& [count, level] : levels) std::filesystem::remove_all(level.folder, ignored);
    });
  }
  auto found = levels.find(objects);
  if (found != levels.end()) return found->second;

  BenchLevel& level = levels[objects];
  char folder[] = "/tmp/veldview-scene-bench-XXXXXX";
  if (!mkdtemp(folder)) return level;
  level.folder = folder;
  level.grf = level.folder + "/bench.grf";
  level.pid = level.folder + "/bench-130.pid";
  level.swp = level.folder + "/bench-130.swp";

  PidBuilder textures;
  for (int i = 0; i < kTextureCount; ++i) {
    TextureSpec layout;
    layout.width = layout.height = 32;
    layout.key = TextureKey(FloatBits(1.0f), TextureName(i), "");
    layout.transparent = i % 8 == 0;
    textures.AddTexture(layout, std::vector<uint8_t>(32 * 32, static_cast<uint8_t>(i)));
  }

  SceneBuilder scene;
  Geometry2Spec grid = Grid2(6);
  Geometry1Spec band;
  Mapping1Spec bandMapping;
  Band1(12, band, bandMapping);
  int models = objects / kObjectsPerModel;
  std::vector<uint32_t> handles;
  for (int i = 0; i < models; ++i) {
    std::vector<MaterialSpec> materials = {
        scene.Material(TextureName(i % kTextureCount)),
        scene.Material(TextureName((i * 7 + 3) % kTextureCount))};
    std::string name = "objects\\bench\\model_" + std::to_string(i);
    handles.push_back(i % 2 ? scene.AddObject1(name, band, materials, &bandMapping)
                            : scene.AddObject2(name, grid, materials));
  }
  for (int i = 0; i < objects; ++i) {
    int32_t properties = AddProperties(
        scene.values, {Property::Of("Class", "CInstance"), Property::Of("Diffuse", 1.0f),
                       Property::Of("Visible", true), Property::Of("Shadow", i % 3 != 0)});
    float x = static_cast<float>(i % 300) * 4, y = static_cast<float>(i / 300) * 4;
    scene.Place(handles[(i * 31) % models], "instance_" + std::to_string(i), {x, y, 0}, properties,
                1, {0, 0, static_cast<float>(i % 628) / 100});
  }
  scene.Finish();
  std::error_code error;
  bool saved = scene.Save(level.grf) && textures.Save(level.pid, level.swp);
  level.grfBytes = std::filesystem::file_size(level.grf, error);
  if (!saved || error) level.folder.clear();
  return level;
}

double SecondsOf(const std::chrono::steady_clock::duration& elapsed) {
  return std::chrono::duration<double>(elapsed).count();
}

// The loader's progress lines go to standard output, which carries the benchmark's report.
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    FILE* null = std::fopen("/dev/null", "w");
    if (null) {
      dup2(fileno(null), STDOUT_FILENO);
      std::fclose(null);
    }
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

void BM_InitModelsAgainstGrfLoad(benchmark::State& state) {
  int objects = static_cast<int>(state.range(0));
  const BenchLevel& level = LevelOf(objects);
  if (level.folder.empty()) {
    state.SkipWithError("cannot write the level");
    return;
  }
  HeadlessPlatform platform;
  SetPlatform(&platform);
  gLevelName = "bench";
  gGrfPath = level.grf;
  gPidPath = level.pid;
  gSwpPath = level.swp;

  double grfSeconds = 0, loadSeconds = 0;
  size_t built = 0;
  for (auto _ : state) {
    ResetScene();
    auto start = std::chrono::steady_clock::now();
    bool archiveLoaded = grf.Load(level.grf.c_str());
    auto archiveDone = std::chrono::steady_clock::now();
    grf.Clear();
    ResetScene();
    bool loaded;
    auto loadStart = std::chrono::steady_clock::now();
    {
      QuietStdout quiet;
      loaded = InitModels();
    }
    auto loadDone = std::chrono::steady_clock::now();
    if (!archiveLoaded || !loaded) {
      state.SkipWithError("the level did not load");
      break;
    }
    built = gSceneObjects.size();
    grfSeconds += SecondsOf(archiveDone - start);
    loadSeconds += SecondsOf(loadDone - loadStart);
    state.SetIterationTime(SecondsOf(loadDone - loadStart));
  }
  if (built != static_cast<size_t>(objects) || !platform.boxes.empty()) {
    state.SkipWithError("the scene is not the one generated");
  }
  state.counters["models"] = static_cast<double>(gModelList.size());
  KillModels();
  ResetScene();
  SetPlatform(nullptr);
  double n = static_cast<double>(state.iterations());
  state.counters["ratio"] = loadSeconds / grfSeconds;
  state.counters["build_ratio"] = (loadSeconds - grfSeconds) / grfSeconds;
  state.counters["grf_load_ms"] = 1000 * grfSeconds / n;
  state.counters["init_models_ms"] = 1000 * loadSeconds / n;
  state.counters["us_per_object"] = 1e6 * loadSeconds / n / objects;
  state.counters["grf_MB"] = static_cast<double>(level.grfBytes) / 1e6;
}
BENCHMARK(BM_InitModelsAgainstGrfLoad)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(80000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The whole level load (InitModels: archive, texture directory, SWP, scene build) of generated
// levels, against grf.Load of the same archive alone, in the same process. Levels of 5 000,
// 20 000 and 80 000 placed objects (WriteGeneratedLevel).
// Counters: "ratio" is InitModels time over grf.Load time; "build_ratio" the rest of the load
// (everything after the archive) over grf.Load time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "../quiet_stdout.h"
#include "core/core.h"
#include "demolevel.h"
#include "level/level.h"
#include "platform/platform.h"
#include "scene/scene.h"

namespace {

// An empty folder marks a level that could not be written; callers test that before they use the
// paths.
class BenchLevel {
 public:
  std::string folder, grf, pid, swp;
  size_t grfBytes = 0;
};

// Written once per size into a temporary folder, removed at exit.
const BenchLevel& LevelOf(int objects) {
  // Map nodes do not move, so a reference returned for one size stays valid when another size is
  // added.
  static std::map<int, BenchLevel> levels;
  // The map is empty on the first call alone, so the handler is registered once. It is registered
  // after the map is constructed and therefore runs before the map is destroyed.
  if (levels.empty()) {
    std::atexit([] {
      std::error_code ignored;
      for (const auto& [count, level] : levels) std::filesystem::remove_all(level.folder, ignored);
    });
  }
  auto found = levels.find(objects);
  if (found != levels.end()) return found->second;

  // The entry is made before anything is written, so a size that failed is remembered and not
  // tried again.
  BenchLevel& level = levels[objects];
  // A writable array, since mkdtemp replaces the X characters in place.
  char folder[] = "/tmp/veldview-scene-bench-XXXXXX";
  if (!mkdtemp(folder)) return level;
  level.folder = folder;
  level.grf = level.folder + "/data/bench.grf";
  level.pid = level.folder + "/data/bench-130.pid";
  level.swp = level.folder + "/bench-130.swp";
  std::string failure;
  std::error_code error;
  bool saved = WriteGeneratedLevel(level.folder, objects, failure);
  // A missing archive sets error instead of throwing, and then counts as a failed write.
  level.grfBytes = std::filesystem::file_size(level.grf, error);
  if (!saved || error) level.folder.clear();
  return level;
}

double SecondsOf(const std::chrono::steady_clock::duration& elapsed) {
  return std::chrono::duration<double>(elapsed).count();
}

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
    // InitModels fills the same global archive, so it is emptied here to let the full load start
    // from nothing.
    grf.Clear();
    ResetScene();
    bool loaded;
    auto loadStart = std::chrono::steady_clock::now();
    {
      QuietStdout quiet;
      loaded = InitModels();
    }
    auto loadDone = std::chrono::steady_clock::now();
    // SkipWithError does not leave the loop by itself, hence the break.
    if (!archiveLoaded || !loaded) {
      state.SkipWithError("the level did not load");
      break;
    }
    built = gSceneObjects.size();
    grfSeconds += SecondsOf(archiveDone - start);
    loadSeconds += SecondsOf(loadDone - loadStart);
    state.SetIterationTime(SecondsOf(loadDone - loadStart));
  }
  // Guards against timing the wrong work: the count must match the request and the platform must
  // have collected no boxes.
  if (built != static_cast<size_t>(objects) || !platform.boxes.empty()) {
    state.SkipWithError("the scene is not the one generated");
  }
  state.counters["models"] = static_cast<double>(gModelList.size());
  KillModels();
  ResetScene();
  // The platform is a local object, so the global pointer is cleared before it goes out of scope.
  SetPlatform(nullptr);
  double n = static_cast<double>(state.iterations());
  state.counters["ratio"] = loadSeconds / grfSeconds;
  // Equals ratio minus one: a 30 ms load with a 10 ms archive gives a ratio of 3 and a build_ratio
  // of 2.
  state.counters["build_ratio"] = (loadSeconds - grfSeconds) / grfSeconds;
  state.counters["grf_load_ms"] = 1000 * grfSeconds / n;
  state.counters["init_models_ms"] = 1000 * loadSeconds / n;
  state.counters["us_per_object"] = 1e6 * loadSeconds / n / objects;
  state.counters["grf_MB"] = static_cast<double>(level.grfBytes) / 1e6;
}
// Manual time, because an iteration also holds the separate archive load, which must not count
// towards the reported time.
BENCHMARK(BM_InitModelsAgainstGrfLoad)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(80000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

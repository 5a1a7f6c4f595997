// The glTF export of the generated level of 20 000 placed objects (2 000 models of kinds 1 and 2,
// 64 textures, an eighth of them transparent, with its two terrain layers) against the level's load
// (InitModels) in the same process. Counters: "ratio" is the export time over the InitModels
// time; with terrain 1 both build the height field (the viewer's load with the terrain on, the
// export's height-field mesh), with terrain 0 neither does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "../quiet_stdout.h"
#include "demolevel.h"
#include "export/export.h"
#include "level/level.h"
#include "platform/platform.h"
#include "scene/scene.h"
#include "terrain/terrain.h"

namespace {

constexpr int kObjects = 20000;

double Seconds(std::chrono::steady_clock::duration elapsed) {
  return std::chrono::duration<double>(elapsed).count();
}

void BM_ExportAgainstInitModels(benchmark::State& state) {
  const bool terrain = state.range(0) != 0;
  char folderName[] = "/tmp/veldview-export-bench-XXXXXX";
  if (!mkdtemp(folderName)) {
    state.SkipWithError("cannot make a folder");
    return;
  }
  const std::string folder = folderName;
  std::string error;
  if (!WriteGeneratedLevel(folder, kObjects, error, true)) {
    state.SkipWithError("cannot write the level");
    std::filesystem::remove_all(folder);
    return;
  }
  HeadlessPlatform platform;
  SetPlatform(&platform);
  UseLevelFiles(folder, kGeneratedLevelName);
  ExportOptions options;
  options.terrain = terrain;
  double loadSeconds = 0, exportSeconds = 0;
  ExportReport report;
  for (auto _ : state) {
    ResetScene();
    ResetTerrain();
    gTerrainEnabled = terrain;
    auto start = std::chrono::steady_clock::now();
    bool loaded;
    {
      QuietStdout quiet;
      loaded = InitModels();
    }
    auto loadDone = std::chrono::steady_clock::now();
    bool written = ExportGltf(folder + "/bench.glb", options, report);
    auto exportDone = std::chrono::steady_clock::now();
    if (!loaded || !written || gSceneObjects.size() != static_cast<size_t>(kObjects)) {
      state.SkipWithError(("the level did not export: " + report.error).c_str());
      break;
    }
    loadSeconds += Seconds(loadDone - start);
    exportSeconds += Seconds(exportDone - loadDone);
    state.SetIterationTime(Seconds(exportDone - loadDone));
  }
  KillModels();
  ResetScene();
  ResetTerrain();
  SetPlatform(nullptr);
  std::filesystem::remove_all(folder);
  double n = static_cast<double>(state.iterations());
  state.counters["ratio"] = exportSeconds / loadSeconds;
  state.counters["init_models_ms"] = 1000 * loadSeconds / n;
  state.counters["export_ms"] = 1000 * exportSeconds / n;
  state.counters["file_MB"] = static_cast<double>(report.bytes) / 1e6;
  state.counters["meshes"] = static_cast<double>(report.meshes);
}
BENCHMARK(BM_ExportAgainstInitModels)
    ->ArgName("terrain")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

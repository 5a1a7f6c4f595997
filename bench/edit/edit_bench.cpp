// Edits on the generated level of 20 000 objects with terrain: one move until the next frame's
// terrain state is there (heights rebuilt around the camera, quads marked) against one height
// rebuild, and one verified save of the archive against its load, with the archive's own Save
// with and without the syncs. Each reports the ratio of the fastest runs, all measured in the
// same iterations.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../quiet_stdout.h"
#include "core/safefile.h"
#include "demolevel.h"
#include "edit/edit.h"
#include "terrain/terrain.h"

namespace {

constexpr int kObjects = 20000;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The level loaded, its scene built, the terrain around the camera, open for editing.
void LoadGeneratedLevel() {
  QuietStdout quiet;
  StopEditing();
  ResetTerrain();
  ResetScene();
  ::LoadGeneratedLevel(kObjects, true);
  BuildScene();
  gCameraPos = Vector3(600, 600, 10);
  gTerrainEnabled = true;
  InitTerrain();
  StartEditing(true);
}

// Argument: the threads of the rebuild (0: one per core, as the viewer runs it; 1: one, which a
// crowded machine disturbs less).
void BM_MoveUntilTheNextFrame(benchmark::State& state) {
  LoadGeneratedLevel();
  gRebuildThreads = static_cast<int>(state.range(0));
  const SceneObject* object = gSceneObjects[gSceneObjects.size() / 2];
  const int32_t id = object->id;
  const Vector3 from = object->position;
  double rebuild = 1e9, move = 1e9;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    RebuildHeights(gCameraPos);
    rebuild = std::min(rebuild, Seconds(start));

    start = std::chrono::steady_clock::now();
    MoveObject operation(id, from + Vector3(3, 2, 0));
    std::string error;
    if (!operation.Apply(gDocument, error)) state.SkipWithError(error.c_str());
    ApplyTerrainMarks(gCameraPos);
    move = std::min(move, Seconds(start));

    state.PauseTiming();
    operation.Revert(gDocument);
    ApplyTerrainMarks(gCameraPos);
    state.ResumeTiming();
  }
  state.counters["rebuild_ms"] = rebuild * 1e3;
  state.counters["move_ms"] = move * 1e3;
  state.counters["ratio"] = move / rebuild;  // target: at most 1.2
  gRebuildThreads = 0;
}
BENCHMARK(BM_MoveUntilTheNextFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_SaveAgainstLoad(benchmark::State& state) {
  LoadGeneratedLevel();
  char folder[] = "/tmp/veldview-edit-bench-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(folder) + "/bench.grf";
  const std::string plain = std::string(folder) + "/plain.grf";
  double save = 1e9, load = 1e9, plainSave = 1e9, unsynced = 1e9;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::string error;
    if (!SaveLevelArchive(path, error)) state.SkipWithError(error.c_str());
    save = std::min(save, Seconds(start));

    start = std::chrono::steady_clock::now();
    GrfFile loaded;
    if (!loaded.Load(path.c_str())) state.SkipWithError(loaded.loadError.c_str());
    load = std::min(load, Seconds(start));

    start = std::chrono::steady_clock::now();
    grf.Save(plain.c_str());
    plainSave = std::min(plainSave, Seconds(start));

    SetSafeFileSync(false);
    start = std::chrono::steady_clock::now();
    grf.Save(plain.c_str());
    unsynced = std::min(unsynced, Seconds(start));
    SetSafeFileSync(true);
  }
  state.counters["save_ms"] = save * 1e3;
  state.counters["load_ms"] = load * 1e3;
  state.counters["ratio"] = save / load;
  state.counters["unverified_save_ratio"] = plainSave / load;  // target: at most 1.5
  // The same Save without the syncs of the file and its folder: what the disk's sync costs.
  state.counters["unsynced_save_ratio"] = unsynced / load;
  state.counters["unverified_save_ms"] = plainSave * 1e3;
  state.counters["unsynced_save_ms"] = unsynced * 1e3;
  for (const std::string& file : {path, path + ".bak", plain}) std::remove(file.c_str());
  rmdir(folder);
  ResetSaveHistory();
}
BENCHMARK(BM_SaveAgainstLoad)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

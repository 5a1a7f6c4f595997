// The undo history on the generated levels of 20 000 and 200 000 objects: for each kind of step
// (move, turn, scale, property set, delete, duplicate) the heap a history of 1 000 steps holds, and
// the time of one step's apply and undo up to the next frame's terrain (the fastest of the first
// five); for the move, its apply and undo against one height
// rebuild, measured in the same run. A kind whose steps would hold more than kHistoryBudget or
// take longer than kSecondsPerKind stops early: the counters then give the steps made and the heap
// of 1 000 steps projected from them.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../quiet_stdout.h"
#include "demolevel.h"
#include "edit/edit.h"
#include "terrain/terrain.h"

namespace {

constexpr int kSteps = 1000;
constexpr size_t kTimedSteps = 5;
constexpr double kHistoryBudget = 2.0 * 1024 * 1024 * 1024;
constexpr double kSecondsPerKind = 60;

enum Kind { kMove, kTurn, kScale, kSetProperty, kDelete, kDuplicate };
const char* const kKindNames[] = {"move", "turn", "scale", "set_property", "delete", "duplicate"};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double HeapBytes() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

void LoadLevel(int objects) {
  QuietStdout quiet;
  StopEditing();
  ResetTerrain();
  ResetScene();
  LoadGeneratedLevel(objects, true);
  BuildScene();
  gCameraPos = Vector3(600, 600, 10);
  gTerrainEnabled = true;
  InitTerrain();
  StartEditing(true);
}

// Step k of a kind, on its own object (the mesh objects in turn, from the middle on).
std::unique_ptr<EditOperation> StepOf(Kind kind, int k, const std::vector<int32_t>& ids) {
  const int32_t id = ids[(ids.size() / 2 + static_cast<size_t>(k)) % ids.size()];
  Placement placed;
  StoredPlacement(id, placed);
  switch (kind) {
    case kMove:
      return std::make_unique<MoveObject>(id, placed.position + Vector3(3, 2, 0));
    case kTurn:
      return std::make_unique<RotateObject>(id, placed.rotation + Vector3(0, 0, 0.5f));
    case kScale:
      return std::make_unique<ScaleObject>(id, placed.scale * 2);
    case kSetProperty: {
      PropertyValue value;
      value.type = ValueType::Float;
      value.floatValue = 0.5f;
      return std::make_unique<SetProperty>(id, "Diffuse", value);
    }
    case kDelete:
      return std::make_unique<DeleteObject>(id);
    case kDuplicate:
      return std::make_unique<DuplicateObject>(id, Vector3(1, 0, 0));
  }
  return nullptr;
}

// Arguments: the level's objects, the kind of step.
void BM_HistoryOfOneKind(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  const Kind kind = static_cast<Kind>(state.range(1));
  state.SetLabel(kKindNames[kind]);
  for (auto _ : state) {
    LoadLevel(objects);
    std::vector<int32_t> ids;
    for (const SceneObject* object : gSceneObjects) ids.push_back(object->id);
    std::vector<std::unique_ptr<EditOperation>> history;
    history.reserve(kSteps);
    double apply = 1e9, undo = 1e9, rebuild = 1e9;
    // One step made and taken back first: the blocks then have bytes of their own and the value
    // table its size, which the level keeps, so that the heap grows by what the steps hold.
    {
      std::unique_ptr<EditOperation> warmUp = StepOf(kind, kSteps, ids);
      std::string error;
      if (warmUp->Apply(gDocument, error)) warmUp->Revert(gDocument);
      gTerrainMarks = TerrainMarks();
    }
    const double before = HeapBytes();
    double held = 0;
    const auto started = std::chrono::steady_clock::now();
    while (history.size() < static_cast<size_t>(kSteps) && held < kHistoryBudget &&
           Seconds(started) < kSecondsPerKind) {
      std::unique_ptr<EditOperation> step = StepOf(kind, static_cast<int>(history.size()), ids);
      std::string error;
      const auto start = std::chrono::steady_clock::now();
      if (!step->Apply(gDocument, error)) {
        state.SkipWithError(error.c_str());
        return;
      }
      // The first steps are timed up to the next frame's terrain; the others only fill the
      // history.
      if (history.size() < kTimedSteps) {
        ApplyTerrainMarks(gCameraPos);
        apply = std::min(apply, Seconds(start));
      } else {
        gTerrainMarks = TerrainMarks();
      }
      history.push_back(std::move(step));
      held = HeapBytes() - before;
    }
    const size_t made = history.size();
    if (kind == kMove) {
      for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        RebuildHeights(gCameraPos);
        rebuild = std::min(rebuild, Seconds(start));
      }
    }
    while (!history.empty()) {
      const auto start = std::chrono::steady_clock::now();
      history.back()->Revert(gDocument);
      if (history.size() <= kTimedSteps) {
        ApplyTerrainMarks(gCameraPos);
        undo = std::min(undo, Seconds(start));
      } else {
        gTerrainMarks = TerrainMarks();
      }
      history.pop_back();
    }
    state.counters["steps"] = static_cast<double>(made);
    state.counters["history_MB"] = held / 1e6;
    state.counters["history_MB_per_1000_steps"] = held / 1e6 * kSteps / static_cast<double>(made);
    state.counters["KB_per_step"] = held / 1e3 / static_cast<double>(made);
    state.counters["apply_ms"] = apply * 1e3;
    state.counters["undo_ms"] = undo * 1e3;
    if (kind == kMove) {
      state.counters["rebuild_ms"] = rebuild * 1e3;
      state.counters["apply_ratio"] = apply / rebuild;  // target: at most 1.2
      state.counters["undo_ratio"] = undo / rebuild;    // target: at most 1.2
    }
  }
}
BENCHMARK(BM_HistoryOfOneKind)
    ->ArgsProduct({{20000, 200000}, {kMove, kTurn, kScale, kSetProperty, kDelete, kDuplicate}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

// The level loading sequence and its release.
#include "core/core.h"
#include "location/location.h"
#include "platform/platform.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "ui/ui.h"

namespace {

// Loads a level in a fixed order and releases it again. InitModels drops the previous models,
// opens the three level files, then builds scene and terrain; the first file that fails is
// reported through LoadFailed and ends the load with false, before anything is built. KillModels
// releases models, placed objects and terrain.
void LoadFailed(const char* logLine, const char* boxText) {
  LogMessage("%s", logLine);
  ThePlatform().MessageBox(boxText, "ERROR", kBoxOk);
}

}  // namespace

bool InitModels() {
  LogMessage("\n\n    InitModels (load level)\n    ==========");
  ReleaseModels();
  double t0 = TimeNow();

  LogMessage("\n\nLoading Level '%s'", gLevelName.c_str());
  LogMessage("\nLoading GRF file: '%s'...", gGrfPath.c_str());
  if (!grf.Load(gGrfPath.c_str())) {
    LoadFailed("\n *** grf.Load failed ***", "Could not load GRF file");
    return false;
  }
  LogMessage(" done.");
  LogMessage("\nLoading PID file: '%s'...", gPidPath.c_str());
  if (!pid.Load(gPidPath.c_str())) {
    LoadFailed("\n *** pid.Load failed ***", "Could not load PID file");
    return false;
  }
  LogMessage(" done.");
  LogMessage("\nLoading SWP file: '%s'...", gSwpPath.c_str());
  if (!pid.OpenSwp(gSwpPath.c_str())) {
    LoadFailed("\n *** swp.Load failed ***", "Could not load SWP file");
    return false;
  }
  LogMessage(" done.");

  // Zeroed before the build so that values from an earlier load do not carry into this one.
  gVisibleTris.value = 0;
  gNeighbourTriTex.value = 0;
  BuildScene();
  InitTerrain();

  DebugTrace("%s", CounterSummary().c_str());
  DebugTrace("\n\nLevel load time: %.1f seconds", TimeNow() - t0);
  DebugTrace("\n\n\n");
  return true;
}

void KillModels() {
  LogMessage("\n\n    KillModels");
  ReleaseModels();
  // Deleting an object does not follow its raw model pointer, so the shared models can go first.
  for (SceneObject* object : gSceneObjects) delete object;
  gSceneObjects.clear();
  KillTerrain();
}

// The release of a whole level, its GL side included.
#include "camera/camera.h"
#include "level/level.h"
#include "terrain/terrain.h"

LevelGLHooks gLevelGLHooks;

void ReleaseLevel() {
  KillModels();
  if (gSkyTexture && gLevelGLHooks.releaseSky) gLevelGLHooks.releaseSky(*gSkyTexture);
  ResetScene();
  delete gTerrainRoot;
  gTerrainRoot = nullptr;
  gCameraPitch = 0;
}

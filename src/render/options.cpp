/*
 * Defines the globals that drawing and picking share; ResetRenderOptions repeats their start
 * values by hand, so a changed initial value has to be changed in both places.
 */
#include "render/render.h"

bool gFog = true;
bool gShadows = true;
bool gDrawOutline = false;
bool gFreezeUpdate = false;
bool gLighting = true;
bool gDrawModelsWithoutMaterials = true;
bool gAutoGenMipmaps = false;

SceneObject* gSelected = nullptr;
int gSelectedTri = 0;
bool gPicking = false;

double gFrameStartTime = 0;

void ResetRenderOptions() {
  gFog = true;
  gShadows = true;
  gDrawOutline = false;
  gFreezeUpdate = false;
  gLighting = true;
  gDrawModelsWithoutMaterials = true;
  gAutoGenMipmaps = false;
  gSelected = nullptr;
  gSelectedTri = 0;
  gPicking = false;
  gFrameStartTime = 0;
  ResetTextureSharing();
}

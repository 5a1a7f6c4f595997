#include "scene/scene.h"

#include "ui/ui.h"

std::vector<SceneObject*> gSceneObjects;
std::map<int32_t, std::vector<SceneObject*>> gTerrainLayers;

// Placeholder until the level load lands: only the banners.
void InitModels() {
  LogMessage("\n\n    InitModels (load level)\n    ==========");
}

void KillModels() {
  LogMessage("\n\n    KillModels");
}

// Placeholder until the terrain lands: no height field, no quadtree.
#include "terrain/terrain.h"

#include "scene/scene.h"
#include "ui/ui.h"

bool gTerrainEnabled = false;

void InitTerrain() {
  if (!gTerrainEnabled) return;
}

void KillTerrain() {
  LogMessage("\n\n    KillTerrain\n    ===========\n");
  for (auto& [key, layer] : gTerrainLayers) {
    for (SceneObject* object : layer) delete object;
  }
  gTerrainLayers.clear();
}

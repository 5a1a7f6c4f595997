// The level: its loading sequence, value table, scene objects and dumps.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

// A placed object of the level (the scene set-up gives it its model, placement and bounds).
class SceneObject {
 public:
  int id = 0;  // unique in the run; picking names objects by it
};

// The drawn and picked objects in region order, and the terrain-surface objects by layer key.
extern std::vector<SceneObject*> gSceneObjects;
extern std::map<int32_t, std::vector<SceneObject*>> gTerrainLayers;

// Loads the level named by the location globals. Failures are reported; the caller goes on.
void InitModels();
// Releases the models, the scene objects and the terrain objects.
void KillModels();

// Hiding and showing objects by class, terrain layers and the sky.
#include <algorithm>

#include "scene/scene.h"
#include "terrain/terrain.h"
#include "views/showhide.h"
#include "views/statistics.h"

HiddenScene gHidden;

namespace {

bool ById(const SceneObject* a, const SceneObject* b) {
  return a->id < b->id;
}

// The ground's baked textures (layers and object shadows) bake again in the next frames.
void RebakeTheGround() {
  // Without a terrain there is nothing to bake.
  if (gTerrainRoot) gTerrainRoot->MarkDirty();
}

// Scene order is id order: the hidden objects go back between the others by their ids.
void PutClassBack(const std::string& className) {
  std::vector<SceneObject*>& hidden = gHidden.objects[className];
  // Kept as an index because the insert may reallocate and invalidate iterators.
  size_t middle = gSceneObjects.size();
  gSceneObjects.insert(gSceneObjects.end(), hidden.begin(), hidden.end());
  // Merging needs both halves sorted by id. Scene ids 1, 4, 6 with hidden 2, 5 become 1, 4, 6, 2,
  // 5 with middle 3, then 1, 2, 4, 5, 6.
  std::inplace_merge(gSceneObjects.begin(), gSceneObjects.begin() + middle, gSceneObjects.end(),
                     ById);
  // The empty list stays in the map, and IsClassShown counts it as shown.
  hidden.clear();
}

void TakeClassOut(const std::string& className) {
  std::vector<SceneObject*>& hidden = gHidden.objects[className];
  // The stable partition keeps the remaining objects in id order, which the merge in PutClassBack
  // relies on.
  auto firstHidden =
      std::stable_partition(gSceneObjects.begin(), gSceneObjects.end(),
                            [&](const SceneObject* o) { return ObjectClass(*o) != className; });
  hidden.insert(hidden.end(), firstHidden, gSceneObjects.end());
  std::sort(hidden.begin(), hidden.end(), ById);
  gSceneObjects.erase(firstHidden, gSceneObjects.end());
}

void PutLayerBack(int32_t key) {
  // The list is moved, so the entry left behind is empty and has to be erased: IsTerrainLayerShown
  // tests only whether the key exists.
  gTerrainLayers[key] = std::move(gHidden.layers[key]);
  gHidden.layers.erase(key);
}

// False when the scene has no such layer.
bool TakeLayerOut(int32_t key) {
  auto found = gTerrainLayers.find(key);
  if (found == gTerrainLayers.end()) return false;
  gHidden.layers[key] = std::move(found->second);
  gTerrainLayers.erase(found);
  return true;
}

}  // namespace

std::vector<std::string> ClassesInScene() {
  std::vector<std::string> present;
  for (const char* className : kObjectClasses) {
    // A hidden class has no objects left in gSceneObjects, so its hidden list counts too;
    // otherwise its menu item would vanish and it could not be shown again.
    bool found = !gHidden.objects[className].empty() ||
                 std::any_of(gSceneObjects.begin(), gSceneObjects.end(),
                             [&](const SceneObject* o) { return ObjectClass(*o) == className; });
    if (found) present.push_back(className);
  }
  return present;
}

bool IsClassShown(const std::string& className) {
  auto found = gHidden.objects.find(className);
  return found == gHidden.objects.end() || found->second.empty();
}

void SetClassShown(const std::string& className, bool shown) {
  // Hiding a class without objects leaves an empty list, so the class still counts as shown
  // afterwards.
  if (shown == IsClassShown(className)) return;
  RebakeTheGround();  // for the shadows the objects cast
  if (shown) {
    PutClassBack(className);
  } else {
    TakeClassOut(className);
  }
}

// Compares pointers only and never reads the object, searching every hidden list in turn.
bool IsHidden(const SceneObject* object) {
  for (const auto& [className, objects] : gHidden.objects)
    if (std::find(objects.begin(), objects.end(), object) != objects.end()) return true;
  for (const auto& [key, layer] : gHidden.layers)
    if (std::find(layer.begin(), layer.end(), object) != layer.end()) return true;
  return false;
}

std::vector<int32_t> TerrainLayerKeys() {
  std::vector<int32_t> keys;
  for (const auto& [key, layer] : gTerrainLayers) keys.push_back(key);
  for (const auto& [key, layer] : gHidden.layers) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

// A key that no layer has counts as shown as well.
bool IsTerrainLayerShown(int32_t key) {
  return gHidden.layers.count(key) == 0;
}

void SetTerrainLayerShown(int32_t key, bool shown) {
  if (shown == IsTerrainLayerShown(key)) return;
  if (shown) {
    PutLayerBack(key);
  } else if (!TakeLayerOut(key)) {
    // No such layer in the scene: nothing changed, so the ground need not bake again.
    return;
  }
  RebakeTheGround();
}

bool SkyInScene() {
  return gSkyTexture != nullptr || gHidden.sky != nullptr;
}

void SetSkyShown(bool shown) {
  if (shown == !gHidden.skyHidden) return;
  gHidden.skyHidden = !shown;
  if (shown) {
    // Moving the pointer leaves its source null, so the texture has one owner at a time, either
    // the scene or gHidden.
    gSkyTexture = std::move(gHidden.sky);
  } else {
    gHidden.sky = std::move(gSkyTexture);
  }
}

HiddenForEdits PutHiddenBackForEdits() {
  HiddenForEdits hidden;
  // PutClassBack looks up a key that already exists, so the map gains no entry while this loop
  // walks it.
  for (auto& [className, objects] : gHidden.objects) {
    if (objects.empty()) continue;
    hidden.classes.push_back(className);
    PutClassBack(className);
  }
  gHidden.objects.clear();
  // PutLayerBack erases the entry it handles, so the loop takes the first key afresh each time
  // instead of holding an iterator.
  while (!gHidden.layers.empty()) {
    const int32_t key = gHidden.layers.begin()->first;
    hidden.layers.push_back(key);
    PutLayerBack(key);
  }
  return hidden;
}

void HideAgainAfterEdits(const HiddenForEdits& hidden) {
  // Calls the helpers directly rather than the Set functions, which would make the ground bake
  // again. A layer that the edit removed makes TakeLayerOut return false and is passed over.
  for (const std::string& className : hidden.classes) TakeClassOut(className);
  for (int32_t key : hidden.layers) TakeLayerOut(key);
}

void ShowEverything() {
  for (const char* className : kObjectClasses) SetClassShown(className, true);
  gHidden.objects.clear();
  // The keys are a copy, so the layers can move between the two maps during the loop. The
  // terrainHidden flag is left as it is.
  for (int32_t key : TerrainLayerKeys()) SetTerrainLayerShown(key, true);
  SetSkyShown(true);
}

void ResetViews() {
  // Only the pointers to the objects are dropped here, while resetting the sky below destroys its
  // texture.
  gHidden.objects.clear();
  gHidden.layers.clear();
  gHidden.sky.reset();
  gHidden.skyHidden = false;
  gHidden.terrainHidden = false;
  StatisticsClosed();
  gStatisticsRecorder.frames = 0;
}

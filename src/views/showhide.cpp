// Hiding and showing objects by class, terrain layers and the sky.
#include <algorithm>

#include "level/level.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "views/showhide.h"
#include "views/statistics.h"

// Moves objects, terrain layers and the sky out of the scene and back. Hidden objects and layers
// are held by gDocument and the hidden sky by gHidden, so a query about what the level has must
// look at both the live and the hidden side. The setters first compare the wanted state with the
// current one and return when they agree.
HiddenScene gHidden;

namespace {

// The ground's baked textures (layers and object shadows) bake again in the next frames.
void RebakeTheGround() {
  if (gTerrainRoot) gTerrainRoot->MarkDirty();
}

}  // namespace

std::vector<std::string> ClassesInScene() {
  std::vector<std::string> present;
  for (const char* className : kObjectClasses) {
    // The [] lookup leaves an empty list for a class with nothing hidden, so IsClassShown must
    // treat an empty list like a missing one.
    bool found = !gDocument.hiddenClasses[className].empty() ||
                 std::any_of(gSceneObjects.begin(), gSceneObjects.end(),
                             [&](const SceneObject* o) { return ObjectClass(*o) == className; });
    if (found) present.push_back(className);
  }
  return present;
}

bool IsClassShown(const std::string& className) {
  auto found = gDocument.hiddenClasses.find(className);
  return found == gDocument.hiddenClasses.end() || found->second.empty();
}

void SetClassShown(const std::string& className, bool shown) {
  if (shown == IsClassShown(className)) return;
  RebakeTheGround();  // for the shadows the objects cast
  if (shown) {
    gDocument.ShowClass(className);
  } else {
    gDocument.HideClass(className);
  }
}

bool IsHidden(const SceneObject* object) {
  for (const auto& [className, objects] : gDocument.hiddenClasses)
    if (std::find(objects.begin(), objects.end(), object) != objects.end()) return true;
  for (const auto& [key, layer] : gDocument.hiddenLayers)
    if (std::find(layer.begin(), layer.end(), object) != layer.end()) return true;
  return false;
}

std::vector<int32_t> TerrainLayerKeys() {
  std::vector<int32_t> keys;
  for (const auto& [key, layer] : gTerrainLayers) keys.push_back(key);
  for (const auto& [key, layer] : gDocument.hiddenLayers) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  // unique drops only neighbouring duplicates, so it needs the sort: live keys 3, 5 and hidden 5,
  // 9 become 3, 5, 9.
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

bool IsTerrainLayerShown(int32_t key) {
  return gDocument.hiddenLayers.count(key) == 0;
}

void SetTerrainLayerShown(int32_t key, bool shown) {
  if (shown == IsTerrainLayerShown(key)) return;
  if (shown) {
    gDocument.ShowLayer(key);
  } else if (!gDocument.HideLayer(key)) {
    return;
  }
  RebakeTheGround();
}

bool SkyInScene() {
  return gSkyTexture != nullptr || gHidden.sky != nullptr;
}

void SetSkyShown(bool shown) {
  // Without this return a second hide would move the null gSkyTexture over gHidden.sky and destroy
  // the kept sky.
  if (shown == !gHidden.skyHidden) return;
  gHidden.skyHidden = !shown;
  if (shown) {
    gSkyTexture = std::move(gHidden.sky);
  } else {
    gHidden.sky = std::move(gSkyTexture);
  }
}

void ShowEverything() {
  for (const char* className : kObjectClasses) SetClassShown(className, true);
  gDocument.hiddenClasses.clear();
  // The keys are a copy, so showing a layer may change both maps during the loop.
  for (int32_t key : TerrainLayerKeys()) SetTerrainLayerShown(key, true);
  SetSkyShown(true);
}

void ResetViews() {
  gDocument.hiddenClasses.clear();
  gDocument.hiddenLayers.clear();
  gHidden.sky.reset();
  gHidden.skyHidden = false;
  gHidden.terrainHidden = false;
  StatisticsClosed();
  // StatisticsClosed has stopped the frame clock, so the next StatisticsText takes a new baseline
  // rather than a negative difference.
  gStatisticsRecorder.frames = 0;
}

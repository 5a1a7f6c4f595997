// What the View menu shows and hides: objects by class, terrain layers, the sky and the terrain.
// Headless. A hidden object is taken out of gSceneObjects (a hidden layer out of gTerrainLayers)
// and kept in the level document's lists of what is hidden, a hidden sky out of gSkyTexture and
// kept here, so nothing draws, picks or bakes it; showing it puts it back where it was.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SceneObject;
class TextureEntry;

// The classes whose region entries become placed objects, in the order the menu lists them.
inline const char* const kObjectClasses[] = {"CInstance", "CAnimal", "CSky"};
constexpr int kObjectClassCount = 3;

class HiddenScene {
 public:
  std::unique_ptr<TextureEntry> sky;
  bool skyHidden = false;
  bool terrainHidden = false;  // the program stops drawing the terrain
};
extern HiddenScene gHidden;

// The classes of kObjectClasses that objects of the scene have, shown or hidden, in that order.
std::vector<std::string> ClassesInScene();
bool IsClassShown(const std::string& className);
void SetClassShown(const std::string& className, bool shown);
bool IsHidden(const SceneObject* object);

// The layer keys of the scene, shown or hidden, ascending.
std::vector<int32_t> TerrainLayerKeys();
bool IsTerrainLayerShown(int32_t key);
// Also asks the terrain to bake the textures it holds again.
void SetTerrainLayerShown(int32_t key, bool shown);

// Whether the level has a sky, shown or hidden.
bool SkyInScene();
void SetSkyShown(bool shown);

// Puts every hidden object, layer and the sky back (before the scene is released).
void ShowEverything();
// Forgets what is hidden without putting it back, closes the statistics (tests).
void ResetViews();

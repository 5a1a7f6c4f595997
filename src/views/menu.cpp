// The View menu's show/hide items and the host of its windows.
#include <cstdio>

#include "terrain/terrain.h"
#include "views/menu.h"
#include "views/showhide.h"

namespace {

ViewWindowHost* gViewWindowHost = nullptr;

MenuItem Check(int command, std::string text, bool checked) {
  MenuItem entry;
  entry.command = command;
  entry.text = std::move(text);
  entry.checkable = true;
  entry.checked = checked;
  return entry;
}

// A name outside kObjectClasses gives -1, which would land on the id below the class range;
// ShowHideEntries passes names from ClassesInScene, which come from that table.
int ClassIndex(const std::string& className) {
  for (int i = 0; i < kObjectClassCount; ++i)
    if (className == kObjectClasses[i]) return i;
  return -1;
}

}  // namespace

void SetViewWindowHost(ViewWindowHost* host) {
  gViewWindowHost = host;
}

ViewWindowHost* TheViewWindowHost() {
  return gViewWindowHost;
}

std::vector<MenuItem> ShowHideEntries() {
  std::vector<MenuItem> entries;
  for (const std::string& className : ClassesInScene())
    entries.push_back(
        Check(kCmdShowClassFirst + ClassIndex(className), className, IsClassShown(className)));
  if (SkyInScene()) entries.push_back(Check(kCmdShowSky, "Sky", !gHidden.skyHidden));
  if (gTerrainEnabled) entries.push_back(Check(kCmdShowTerrain, "Terrain", !gHidden.terrainHidden));
  // Hidden layers are among the keys, so an item keeps its position when its layer is toggled. The
  // id holds the position, not the key: with keys 3 and 7, layer 7 gets 41140 + 1 = 41141. A
  // command must therefore be resolved against the same set of keys.
  std::vector<int32_t> keys = TerrainLayerKeys();
  for (size_t i = 0; i < keys.size() && i < kMaxLayerEntries; ++i) {
    char text[48];
    std::snprintf(text, sizeof text, "Terrain Layer %d", keys[i]);
    entries.push_back(
        Check(kCmdShowLayerFirst + static_cast<int>(i), text, IsTerrainLayerShown(keys[i])));
  }
  return entries;
}

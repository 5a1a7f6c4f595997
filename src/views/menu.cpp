// The View menu's entries and the host of its windows.
#include <cstdio>

#include "terrain/terrain.h"
#include "views/menu.h"
#include "views/showhide.h"

namespace {

ViewWindowHost* gViewWindowHost = nullptr;

MenuEntry Command(int command, const char* text, const char* shortcut) {
  MenuEntry entry;
  entry.command = command;
  entry.text = text;
  entry.shortcut = shortcut;
  return entry;
}

MenuEntry Check(int command, std::string text, bool checked) {
  MenuEntry entry;
  entry.command = command;
  entry.text = std::move(text);
  entry.checkable = true;
  entry.checked = checked;
  return entry;
}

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

std::vector<MenuEntry> ViewWindowEntries() {
  return {Command(kCmdStatistics, "&Statistics", "Ctrl+I"),
          Command(kCmdTextures, "&Textures\u2026", "Ctrl+T")};
}

std::vector<MenuEntry> ShowHideEntries() {
  std::vector<MenuEntry> entries;
  for (const std::string& className : ClassesInScene())
    entries.push_back(
        Check(kCmdShowClassFirst + ClassIndex(className), className, IsClassShown(className)));
  if (SkyInScene()) entries.push_back(Check(kCmdShowSky, "Sky", !gHidden.skyHidden));
  if (gTerrainEnabled) entries.push_back(Check(kCmdShowTerrain, "Terrain", !gHidden.terrainHidden));
  std::vector<int32_t> keys = TerrainLayerKeys();
  for (size_t i = 0; i < keys.size() && i < kMaxLayerEntries; ++i) {
    char text[48];
    std::snprintf(text, sizeof text, "Terrain Layer %d", keys[i]);
    entries.push_back(
        Check(kCmdShowLayerFirst + static_cast<int>(i), text, IsTerrainLayerShown(keys[i])));
  }
  return entries;
}

// The View menu's commands: the statistics and texture windows, show and hide.
#include "app/app.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "views/menu.h"
#include "views/showhide.h"
#include "views/statistics.h"

namespace {

// Null while the terrain is shown; otherwise it holds what SetTerrainShown took out of
// gTerrainDrawHook, so showing the terrain can put the same function back.
void (*gHiddenTerrainHook)() = nullptr;  // the terrain's drawing while the terrain is hidden

void SetTerrainShown(bool shown) {
  // Hiding twice would save the null gTerrainDrawHook over the parked one, and the terrain could
  // not be shown again.
  if (shown == !gHidden.terrainHidden) return;
  gHidden.terrainHidden = !shown;
  if (shown) {
    gTerrainDrawHook = gHiddenTerrainHook;
    gHiddenTerrainHook = nullptr;
  } else {
    gHiddenTerrainHook = gTerrainDrawHook;
    gTerrainDrawHook = nullptr;
  }
}

// A window to use with the mouse: the pointer is freed from mouse look.
void FreeThePointer() {
  if (gFlyMode) SetFlyMode(false);
}

}  // namespace

void StatisticsCommand(int) {
  StatisticsOpened();
  FreeThePointer();
  if (ViewWindowHost* host = TheViewWindowHost()) host->OpenStatisticsWindow();
}

void TexturesCommand(int) {
  FreeThePointer();
  if (ViewWindowHost* host = TheViewWindowHost()) host->OpenTextureBrowser();
}

void ShowSkyCommand(int command) {
  // The hidden flag passed as "shown" makes this a toggle: hidden (true) becomes shown. The check
  // mark is then read from the new state.
  SetSkyShown(gHidden.skyHidden);
  ThePlatform().CheckMenuItem(g_hWnd, command, !gHidden.skyHidden);
}

void ShowTerrainCommand(int command) {
  SetTerrainShown(gHidden.terrainHidden);
  ThePlatform().CheckMenuItem(g_hWnd, command, !gHidden.terrainHidden);
}

void ShowClassCommand(int command) {
  const std::string className = kObjectClasses[command - kCmdShowClassFirst];
  const bool shown = !IsClassShown(className);
  SetClassShown(className, shown);
  // Runs after the class has changed, since IsHidden must see the new state: what was just hidden
  // leaves the selection.
  KeepInSelection([](const SceneObject* object) { return !IsHidden(object); });
  OutlinerChanged();
  ThePlatform().CheckMenuItem(g_hWnd, command, shown);
}

void ShowLayerCommand(int command) {
  const std::vector<int32_t> keys = TerrainLayerKeys();
  const size_t index = static_cast<size_t>(command - kCmdShowLayerFirst);
  // The keys are read afresh for each command. With 3 layers, kCmdShowLayerFirst + 3 gives index 3
  // and is ignored.
  if (index >= keys.size()) return;
  const bool shown = !IsTerrainLayerShown(keys[index]);
  SetTerrainLayerShown(keys[index], shown);
  KeepInSelection([](const SceneObject* object) { return !IsHidden(object); });
  OutlinerChanged();
  ThePlatform().CheckMenuItem(g_hWnd, command, shown);
}

void ShowAllViews() {
  ShowEverything();
  SetTerrainShown(true);
  if (ViewWindowHost* host = TheViewWindowHost()) host->LevelClosing();
}

void ResetViewCommands() {
  // Comes before ResetViews: were terrainHidden cleared first, SetTerrainShown would return early
  // and leave the drawing hook parked.
  SetTerrainShown(true);
  ResetViews();
}

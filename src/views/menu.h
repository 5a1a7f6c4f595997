// The View menu: its command ids, its show/hide items for the scene as it is now, and the host
// that opens its windows (the platform's). Headless.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

constexpr int kCmdStatistics = 41100;
constexpr int kCmdTextures = 41101;
constexpr int kCmdShowSky = 41110;
constexpr int kCmdShowTerrain = 41111;
constexpr int kCmdShowClassFirst = 41120;  // + index in kObjectClasses
constexpr int kCmdShowLayerFirst = 41140;  // + index in TerrainLayerKeys()
constexpr int kMaxLayerEntries = 60;       // layers beyond these have no entry

// The View menu's check items for the scene as it is now: one per object class present, the
// sky, the terrain (while it is on) and each terrain layer.
std::vector<MenuItem> ShowHideEntries();

// Opens the windows of the View menu (modeless, owned by the main window); the platform's.
class ViewWindowHost {
 public:
  virtual ~ViewWindowHost() = default;
  // A window showing StatisticsText(), refreshed every second; it calls StatisticsClosed()
  // when it closes.
  virtual void OpenStatisticsWindow() = 0;
  // A window listing DescribeTextureRecord() of every record of pid.
  virtual void OpenTextureBrowser() = 0;
  // The level's files are about to be released: the texture windows close.
  virtual void LevelClosing() = 0;
};
void SetViewWindowHost(ViewWindowHost* host);
ViewWindowHost* TheViewWindowHost();  // null: no windows (headless)

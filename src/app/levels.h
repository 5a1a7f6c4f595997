// The levels opened from the window: open, drop, the title, the recent levels.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "ui/ui.h"

constexpr const char* kWindowTitle = "Veldmoor Level Viewer (VeldView v0.0)";

constexpr int kRecentLevelCount = 8;
constexpr int kSavedViewCount = 9;

// Releases the level and loads the one of swpPath: the location sequence for its other two
// files, KillModels, InitModels, the camera at its player start. A cancelled location keeps the
// level that was open; a failed load leaves an empty world. True when the level loaded.
bool OpenLevel(const std::string& swpPath);
// Opens the file dropped on the window (kWmDropFiles) when it is an SWP file.
void OpenDroppedFile();
// The title with the level's name after it.
void ShowLevelTitle();
// SWP paths of the recent levels, newest first, from the viewer's settings.
std::vector<std::string> RecentLevels();
void AddRecentLevel(const std::string& swpPath);
void RefreshRecentLevelsMenu();

// Levels opened from the running window: the open and recent-levels commands, dropped files.
#include <algorithm>
#include <filesystem>

#include "app/app.h"
#include "level/level.h"
#include "render/render.h"
#include "ui/ui.h"

namespace {

constexpr const char* kRecentKey = "RecentLevels/";

std::string RecentKey(int index) {
  return kRecentKey + std::to_string(index + 1);
}

void WriteRecentLevels(const std::vector<std::string>& levels) {
  for (int i = 0; i < kRecentLevelCount; ++i)
    ThePlatform().WriteSetting(RecentKey(i), i < static_cast<int>(levels.size())
                                                 ? levels[static_cast<size_t>(i)]
                                                 : std::string());
}

// "&1 demo  (/home/me/levels)": the mnemonic, the level's name and its folder.
std::string RecentLabel(int index, const std::string& swpPath) {
  std::string folder = std::filesystem::path(swpPath).parent_path().string();
  std::string label = "&";
  label += std::to_string(index + 1) + " " + LevelBaseName(swpPath) + "  (" + folder + ")";
  // A '&' of the name or folder is shown, not taken for a mnemonic.
  for (size_t at = label.find('&', 1); at != std::string::npos; at = label.find('&', at + 2))
    label.insert(at, 1, '&');
  return label;
}

// The selection and the level go (ReleaseLevel); the hidden objects first go back to the level.
void UnloadLevel() {
  SetSelection({}, nullptr);
  StopLevelEditing();
  ShowAllViews();
  ReleaseLevel();
  // The new level's terrain and culling start from its own view.
  gFreezeUpdate = false;
  gFreezeFrustum = false;
  ThePlatform().CheckMenuItem(g_hWnd, kCmdFreezeUpdate, false);
  ThePlatform().CheckMenuItem(g_hWnd, kCmdFreezeFrustum, false);
}

void ChooseAndOpenLevel() {
  std::string folder;
  if (!gSwpPath.empty()) folder = std::filesystem::path(gSwpPath).parent_path().string();
  const std::string path = ChooseFile(folder, "", "Open Level", "SWP files", "*.swp");
  if (!path.empty()) OpenLevel(path);
}

void OpenRecentLevel(int index) {
  const std::vector<std::string> levels = RecentLevels();
  if (index < 0 || index >= static_cast<int>(levels.size())) return;
  const std::string path = levels[static_cast<size_t>(index)];
  if (FileExists(path)) {
    OpenLevel(path);
    return;
  }
  LogMessage("\n *** Recent level '%s' not found ***", path.c_str());
  std::vector<std::string> kept = levels;
  kept.erase(kept.begin() + index);
  WriteRecentLevels(kept);
  RefreshRecentLevelsMenu();
  ThePlatform().MessageBox("The level '" + path +
                               "' cannot be opened: the file is gone. It has been removed from "
                               "the recent levels.",
                           "Recent Levels", kBoxOk | kBoxIconExclamation | kBoxOwnedByMainWindow);
}

// The key-up messages of keys held while a dialog was open went to the dialog.
void ForgetHeldKeys() {
  std::fill(std::begin(gKeys), std::end(gKeys), false);
}

}  // namespace

bool OpenLevel(const std::string& swpPath) {
  LogMessage("\n\n    Open Level\n    ==========\nOpening '%s'", swpPath.c_str());
  // Asked before the location changes the level's paths, which a save would use.
  if (!ConfirmLeavingLevel()) {
    ShowStatus("Opening cancelled: " + swpPath);
    return false;
  }
  if (!LocateLevel(swpPath)) {
    ShowStatus("Opening cancelled: " + swpPath);
    return false;
  }
  UnloadLevel();
  gLevelLoaded = InitModels();
  StartLevelEditing();
  ShowLevelTitle();
  if (gLevelLoaded) {
    AddRecentLevel(gSwpPath);
    ShowStatus("Opened " + gSwpPath);
  } else {
    ShowStatus("Could not load " + gSwpPath + " (see debuglog.txt)");
  }
  return gLevelLoaded;
}

// A level that did not load is not named: the window shows nothing of it.
void ShowLevelTitle() {
  std::string title = kWindowTitle;
  if (gLevelLoaded && !gLevelName.empty()) title += " - " + gLevelName;
  if (HasUnsavedChanges()) title += "*";
  ThePlatform().SetWindowTitle(g_hWnd, title);
}

std::vector<std::string> RecentLevels() {
  std::vector<std::string> levels;
  for (int i = 0; i < kRecentLevelCount; ++i) {
    std::string path = ThePlatform().ReadSetting(RecentKey(i));
    if (!path.empty() && std::find(levels.begin(), levels.end(), path) == levels.end())
      levels.push_back(path);
  }
  return levels;
}

void AddRecentLevel(const std::string& swpPath) {
  std::error_code error;
  std::string path = std::filesystem::absolute(swpPath, error).lexically_normal().string();
  if (error) path = swpPath;
  std::vector<std::string> levels = RecentLevels();
  levels.erase(std::remove(levels.begin(), levels.end(), path), levels.end());
  levels.insert(levels.begin(), path);
  if (levels.size() > static_cast<size_t>(kRecentLevelCount)) levels.resize(kRecentLevelCount);
  WriteRecentLevels(levels);
  RefreshRecentLevelsMenu();
}

void RefreshRecentLevelsMenu() {
  const std::vector<std::string> levels = RecentLevels();
  std::vector<std::string> labels;
  for (size_t i = 0; i < levels.size(); ++i)
    labels.push_back(RecentLabel(static_cast<int>(i), levels[i]));
  ThePlatform().SetRecentLevelsMenu(g_hWnd, labels, kCmdRecentLevel);
}

void OpenLevelCommand(int) {
  ChooseAndOpenLevel();
  ForgetHeldKeys();
}

void OpenRecentLevelCommand(int command) {
  OpenRecentLevel(command - kCmdRecentLevel);
  ForgetHeldKeys();
}

void OpenDroppedFile() {
  const std::string path = ThePlatform().TakeDroppedFile();
  if (path.empty()) return;
  if (path.size() < 4 ||
      !EqualsIgnoringCase(std::string_view(path).substr(path.size() - 4), ".swp")) {
    ShowStatus("Not a level: " + path + " (drop a .swp file)");
    return;
  }
  OpenLevel(path);
}

// Reloading the level's files: File > Reload, and by itself when the files change on disk. The
// new files are read and checked before the level in memory is released, and the load builds the
// level from those bytes, so a reload that fails keeps the level as it was.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>

#include "app/app.h"
#include "camera/camera.h"
#include "edit/edit.h"
#include "formats/formats.h"
#include "geometry/geometry.h"
#include "level/level.h"
#include "render/render.h"
#include "ui/ui.h"
#include "views/menu.h"
#include "views/showhide.h"

namespace {

constexpr const char* kReloadTitle = "Reload";

// The level's GRF, PID and SWP as they were when loaded or last saved.
FileStamp gLoadedStamps[3];

std::vector<std::string> LevelPaths() {
  return {gGrfPath, gPidPath, gSwpPath};
}

void RecordStamps() {
  const std::vector<std::string> paths = LevelPaths();
  for (size_t i = 0; i < std::size(gLoadedStamps); ++i) gLoadedStamps[i] = StampOfFile(paths[i]);
}

bool FilesChangedSinceLoad() {
  const std::vector<std::string> paths = LevelPaths();
  for (size_t i = 0; i < std::size(gLoadedStamps); ++i)
    if (!(StampOfFile(paths[i]) == gLoadedStamps[i])) return true;
  return false;
}

// The stamps of the level's three files now.
std::vector<FileStamp> StampsNow() {
  std::vector<FileStamp> stamps;
  for (const std::string& path : LevelPaths()) stamps.push_back(StampOfFile(path));
  return stamps;
}

// The selection by what identifies it across a load.
class SelectionKey {
 public:
  bool any = false;
  int32_t id = 0;
  std::string name;
  int triangle = 0;
};

SelectionKey KeyOfSelection() {
  SelectionKey key;
  if (!gSelected) return key;
  key.any = true;
  key.id = gSelected->id;
  key.name = gSelected->name;
  key.triangle = gSelectedTri;
  return key;
}

// The object of the same id when it has the same name (ids count the objects in load order, so
// an object taken out before it moves the others' ids), else the first of the same name; null
// when the object is gone.
SceneObject* FindAgain(const SelectionKey& key) {
  if (!key.any) return nullptr;
  SceneObject* sameId = FindEditableObject(key.id);
  if (sameId && (sameId->name == key.name || key.name.empty())) return sameId;
  if (key.name.empty()) return nullptr;
  for (SceneObject* object : gSceneObjects)
    if (object->name == key.name) return object;
  for (const auto& [layerKey, layer] : gTerrainLayers)
    for (SceneObject* object : layer)
      if (object->name == key.name) return object;
  return nullptr;
}

void SelectAgain(const SelectionKey& key) {
  SceneObject* found = FindAgain(key);
  SetSelection(found ? std::vector<SceneObject*>{found} : std::vector<SceneObject*>{}, found);
  const bool fits = gSelected && gSelected->model &&
                    key.triangle < static_cast<int>(gSelected->model->triangles.size());
  gSelectedTri = fits ? key.triangle : 0;
}

// What the View menu hides, by what identifies it across a load.
class HiddenViews {
 public:
  std::vector<std::string> classes;
  std::vector<int32_t> layers;
  bool sky = false, terrain = false;
};

HiddenViews KeepHiddenViews() {
  HiddenViews hidden;
  for (const std::string& name : ClassesInScene())
    if (!IsClassShown(name)) hidden.classes.push_back(name);
  for (int32_t key : TerrainLayerKeys())
    if (!IsTerrainLayerShown(key)) hidden.layers.push_back(key);
  hidden.sky = gHidden.skyHidden;
  hidden.terrain = gHidden.terrainHidden;
  return hidden;
}

template <typename T>
bool Contains(const std::vector<T>& values, const T& value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// Hidden again where the level still has them (before the selection is looked for: a hidden
// object is not selected).
void HideAgain(const HiddenViews& hidden) {
  for (const std::string& name : hidden.classes)
    if (Contains(ClassesInScene(), name)) SetClassShown(name, false);
  for (int32_t key : hidden.layers)
    if (Contains(TerrainLayerKeys(), key)) SetTerrainLayerShown(key, false);
  if (hidden.sky && SkyInScene()) RunCommand(kCmdShowSky);
  if (hidden.terrain) RunCommand(kCmdShowTerrain);
}

// A reload that did not happen: the level stays, the reason is shown.
void ReportNotReloaded(const std::string& why, bool filesChanged) {
  LogMessage("\n *** Not reloaded: %s ***", why.c_str());
  if (filesChanged) {
    ShowStatus("Not reloaded: " + why);
    return;
  }
  ShowStatus("Not reloaded (see the box)");
  ThePlatform().MessageBox(
      "The level '" + gLevelName + "' was not reloaded; it stays as it was in memory:\n" + why,
      kReloadTitle, kBoxOk | kBoxIconExclamation | kBoxOwnedByMainWindow);
}

// With unsaved changes, whether the change on disk may replace them (Yes), asked once per
// change; a script keeps them.
bool MayDiscardForChangeOnDisk() {
  if (!HasUnsavedChanges()) return true;
  const int answer = ThePlatform().MessageBox(
      "The files of the level '" + gLevelName +
          "' have changed on disk.\nReload them and discard the changes that are not saved?",
      "Files Changed", kBoxYesNo | kBoxIconExclamation | kBoxDefaultSecond | kBoxOwnedByMainWindow);
  std::fill(std::begin(gKeys), std::end(gKeys), false);
  return answer == kIdYes;
}

}  // namespace

FileStamp StampOfFile(const std::string& path) {
  FileStamp stamp;
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0) return stamp;
  stamp.exists = true;
  stamp.size = static_cast<uint64_t>(info.st_size);
  stamp.modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  stamp.device = static_cast<uint64_t>(info.st_dev);
  stamp.inode = static_cast<uint64_t>(info.st_ino);
  return stamp;
}

void WatchLevelFiles() {
  RecordStamps();
  ThePlatform().WatchLevelFiles(gSwpPath.empty() ? std::vector<std::string>() : LevelPaths());
}

FileStamp LoadedGrfStamp() {
  return gLoadedStamps[0];
}

void ForgetLevelStamps() {
  for (FileStamp& stamp : gLoadedStamps) stamp = FileStamp();
}

namespace {

// The level built again from files, the camera, the hidden views and the selection kept.
void LoadLevelFrom(LevelFiles& files) {
  const Vector3 position = gCameraPos;
  const float yaw = gCameraYaw, pitch = gCameraPitch;
  const SelectionKey selection = KeyOfSelection();
  const HiddenViews hidden = KeepHiddenViews();
  SetSelection({}, nullptr);
  StopLevelEditing();
  ShowAllViews();
  ReleaseLevel();
  gLevelLoaded = InitModels(files);
  std::snprintf(grf.path, sizeof grf.path, "%s", gGrfPath.c_str());
  StartEditing(gLevelLoaded);
  gCameraPos = position;
  gCameraYaw = yaw;
  gCameraPitch = pitch;
  // The load built the heights around the player start; the next frame builds them here.
  gTerrainMarks.heights = true;
  HideAgain(hidden);
  SelectAgain(selection);
  WatchLevelFiles();
  ShowLevelTitle();
}

}  // namespace

bool LoadLevelAgain(const std::string& archivePath) {
  LevelFiles files;
  const std::string levelGrf = gGrfPath;
  if (!archivePath.empty()) gGrfPath = archivePath;
  std::string why;
  const bool read = files.Read(why);
  gGrfPath = levelGrf;
  if (!read) {
    LogMessage("\n *** The level was not loaded again: %s ***", why.c_str());
    return false;
  }
  LoadLevelFrom(files);
  return gLevelLoaded;
}

bool ReloadLevel(bool filesChanged) {
  if (!CanReload()) return false;
  LogMessage("\n\n    Reload Level\n    ============\nReloading '%s'", gSwpPath.c_str());
  // Read and checked before anything is asked or released.
  std::vector<FileStamp> stamps = StampsNow();
  auto files = std::make_unique<LevelFiles>();
  std::string why;
  if (!files->Read(why)) {
    // Asked again only when the files change once more.
    if (filesChanged) RecordStamps();
    ReportNotReloaded(why, filesChanged);
    return false;
  }
  if (filesChanged ? !MayDiscardForChangeOnDisk() : !ConfirmLeavingLevel()) {
    if (filesChanged) RecordStamps();
    ShowStatus(filesChanged ? "The level's files changed on disk: not reloaded"
                            : "Reload cancelled");
    return false;
  }
  // Saved meanwhile, or changed by another program: what is loaded is read and checked again.
  if (StampsNow() != stamps) {
    files = std::make_unique<LevelFiles>();
    if (!files->Read(why)) {
      ReportNotReloaded(why, filesChanged);
      return false;
    }
  }
  // The changes were saved or discarded: their recovery file goes with the editing.
  LoadLevelFrom(*files);
  if (!gLevelLoaded) {
    ShowStatus("Could not reload " + gSwpPath + " (see debuglog.txt)");
    return false;
  }
  ShowStatus(filesChanged ? "Reloaded: files changed on disk" : "Reloaded " + gSwpPath);
  LogMessage("\nLevel reloaded: '%s'", gSwpPath.c_str());
  return true;
}

bool CanReload() {
  return !gSwpPath.empty() && !gGrfPath.empty() && !gPidPath.empty();
}

void ReloadCommand(int) {
  ReloadLevel(false);
}

void LevelFilesChanged() {
  if (!CanReload() || !FilesChangedSinceLoad()) return;
  ReloadLevel(true);
}

// Reloading the level from its files and the stamps that tell when they changed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "ui/ui.h"

// What a file on disk is now: its size, modification time and file (a rename over it is another).
class FileStamp {
 public:
  bool exists = false;
  uint64_t size = 0;
  int64_t modified = 0;  // nanoseconds since 1970
  uint64_t device = 0, inode = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOfFile(const std::string& path);

// The level's files as loaded (or saved) are watched on disk; called after every load and save.
void WatchLevelFiles();
// The stamp of the level's GRF when it was loaded or last saved: the base of the unsaved changes.
FileStamp LoadedGrfStamp();
// No stamps: no level was loaded (tests).
void ForgetLevelStamps();

// Loads the level's three files again, keeping the camera, what the View menu hides and, where
// the object is still there (by id, else by name), the selection. The new files are read and
// checked first: a damaged or missing file keeps the level in memory as it was and says why (in a
// box, or when filesChanged, on the status line). With unsaved changes the Reload command asks
// "Save", "Discard" or "Cancel" first. True when the level was loaded again.
bool ReloadLevel(bool filesChanged);
bool CanReload();
void ReloadCommand(int command);
// kWmLevelFilesChanged: when the level's files differ from those loaded, reloads them (asking
// first when there are unsaved changes) and says so on the status line.
void LevelFilesChanged();
// The level loaded again from its files with archivePath's GRF instead of its own (empty: its
// own), the camera, the hidden views and the selection kept; the editing starts afresh. Used by
// reload and restore.
bool LoadLevelAgain(const std::string& archivePath);

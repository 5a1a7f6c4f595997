// One level's lifecycle: locating its three files, loading them and building the scene and the
// terrain from them, and releasing it all again, its GL side through hooks the GL layer fills.
// The program, the inspector and the export reach a level through this header.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The level's name and the paths of its files are the location's: gLevelName, gGrfPath,
// gPidPath and gSwpPath.
#include "location/location.h"
// What a load builds: the scene objects, the value table, the sky, the light, the player start.
#include "scene/scene.h"
// The level opened for editing: its object store and the lists the store keeps.
#include "level/document.h"

// ---- Locating -------------------------------------------------------------------------------

// Finds the files of the level of swpPath, offering the dialogs for those not found (swpPath
// empty: the SWP dialog first). False when a dialog was cancelled; the level's name and paths
// are then those from before.
bool LocateLevel(const std::string& swpPath);
// The level of files already known (no dialogs, no checks).
void SetLevelFiles(const std::string& levelName, const std::string& grfPath,
                   const std::string& pidPath, const std::string& swpPath);

// ---- Loading --------------------------------------------------------------------------------

// Loads the level named by the location globals: its three files, the scene (BuildScene), the
// terrain (InitTerrain). Failures are reported; the caller goes on either way. True when the
// sequence ran to the end (the three files loaded, scene built).
bool InitModels();
// A level's three files as read at one moment: the GRF's and the PID's bytes and the SWP held
// open. Loading them loads what was checked, whatever happens to the files on disk meanwhile.
class LevelFiles {
 public:
  std::vector<uint8_t> grfBytes, pidBytes;
  FILE* swp = nullptr;  // owned

  LevelFiles() = default;
  ~LevelFiles();
  LevelFiles(const LevelFiles&) = delete;
  LevelFiles& operator=(const LevelFiles&) = delete;

  // Reads the files of the location globals and checks that each one loads; false with error
  // naming the first that does not and why.
  bool Read(std::string& error);
};
// InitModels on files read before: the files on disk are not read again (files keeps nothing).
bool InitModels(LevelFiles& files);
// Releases the models, the scene objects and the terrain objects (KillTerrain); the document
// closes first, freeing the objects it owns.
void KillModels();
// The last InitModels ran to the end (set by it; the release leaves it as it was).
extern bool gLevelLoaded;
// What the loaded level's PID and SWP files are kept from writing as (SetFileKeptFromWriting):
// no save replaces them.
inline constexpr const char* kLevelPidFile = "the level's PID file";
inline constexpr const char* kLevelSwpFile = "the level's SWP file";

// ---- Releasing ------------------------------------------------------------------------------

// The level's GL objects besides the models' (gModelReleaseHook deletes those): each is set by
// the GL layer when it makes them; headless programs leave them null.
class LevelGLHooks {
 public:
  void (*releaseSky)(TextureEntry& sky) = nullptr;  // the sky's texture
};
extern LevelGLHooks gLevelGLHooks;

// The level goes, while its GL context is current: KillModels, the sky's GL texture, the scene's
// start values (ResetScene), the terrain's quadtree and the camera's pitch.
void ReleaseLevel();

// The level loading sequence and its release.
#include <cstdio>
#include <utility>

#include "core/core.h"
#include "core/safefile.h"
#include "formats/formats.h"
#include "level/level.h"
#include "platform/platform.h"
#include "terrain/terrain.h"
#include "ui/ui.h"

namespace {

// The box keeps its own text; the line after it says which file and why.
void LoadFailed(const char* logLine, const char* boxText, const std::string& path,
                const std::string& reason) {
  const std::string detail = "'" + path + "': " + (reason.empty() ? "cannot be read" : reason);
  LogMessage("%s", logLine);
  LogMessage("\n %s", detail.c_str());
  ThePlatform().MessageBox(std::string(boxText) + "\n" + detail, "ERROR", kBoxOk);
}

// Textures read their texels on demand; a file too short for the directory is worth one line
// now rather than a grey level later.
void CheckSwpSize() {
  uint64_t size = 0;
  if (!pid.SwpSize(size)) return;
  uint64_t needed = pid.SwpBytesNeeded();
  if (needed <= size) return;
  unsigned long long have = size, need = needed;
  if (size == 0) {
    LogMessage(
        "\nWARNING: the SWP file is empty, but its texture directory needs %llu bytes: "
        "the level's textures are not drawn",
        need);
  } else {
    LogMessage(
        "\nWARNING: the SWP file holds %llu bytes, but its texture directory needs %llu: "
        "textures past its end are not drawn or are cut short",
        have, need);
  }
}

// The three files into grf and pid: from disk, or from files when given.
bool LoadFiles(LevelFiles* files) {
  LogMessage("\nLoading GRF file: '%s'...", gGrfPath.c_str());
  const bool archive =
      files ? grf.LoadFromMemory(files->grfBytes.data(), files->grfBytes.size(), gGrfPath.c_str())
            : grf.Load(gGrfPath.c_str());
  if (!archive) {
    LoadFailed("\n *** grf.Load failed ***", "Could not load GRF file", gGrfPath, grf.loadError);
    return false;
  }
  LogMessage(" done.");
  LogMessage("\nLoading PID file: '%s'...", gPidPath.c_str());
  const bool textures = files ? pid.LoadFromMemory(files->pidBytes.data(), files->pidBytes.size())
                              : pid.Load(gPidPath.c_str());
  if (!textures) {
    LoadFailed("\n *** pid.Load failed ***", "Could not load PID file", gPidPath, pid.loadError);
    return false;
  }
  LogMessage(" done.");
  LogMessage("\nLoading SWP file: '%s'...", gSwpPath.c_str());
  if (files) {
    pid.swp = files->swp;
    files->swp = nullptr;
    if (!pid.swp) pid.loadError = "the file was not opened";
  }
  if (files ? !pid.swp : !pid.OpenSwp(gSwpPath.c_str())) {
    LoadFailed("\n *** swp.Load failed ***", "Could not load SWP file", gSwpPath, pid.loadError);
    return false;
  }
  LogMessage(" done.");
  return true;
}

bool LoadLevel(LevelFiles* files) {
  LogMessage("\n\n    InitModels (load level)\n    ==========");
  gLevelLoaded = false;
  ReleaseModels();
  double t0 = TimeNow();

  // A level whose archive does not load has no textures either, not the previous level's.
  pid.Clear();
  SetFileKeptFromWriting(kLevelPidFile, "");
  SetFileKeptFromWriting(kLevelSwpFile, "");
  LogMessage("\n\nLoading Level '%s'", gLevelName.c_str());
  if (!LoadFiles(files)) return false;
  // Textures are read from these while the level is shown; a save never writes over them.
  SetFileKeptFromWriting(kLevelPidFile, gPidPath);
  SetFileKeptFromWriting(kLevelSwpFile, gSwpPath);
  CheckSwpSize();

  gVisibleTris.value = 0;
  gNeighbourTriTex.value = 0;
  BuildScene();
  InitTerrain();

  DebugTrace("%s", CounterSummary().c_str());
  DebugTrace("\n\nLevel load time: %.1f seconds", TimeNow() - t0);
  DebugTrace("\n\n\n");
  gLevelLoaded = true;
  return true;
}

}  // namespace

bool gLevelLoaded = false;

LevelFiles::~LevelFiles() {
  if (swp) std::fclose(swp);
}

bool LevelFiles::Read(std::string& error) {
  std::string reason;
  GrfFile archive;
  if (!ReadRegularFile(gGrfPath.c_str(), grfBytes, reason) ||
      !archive.LoadFromMemory(grfBytes.data(), grfBytes.size(), gGrfPath.c_str())) {
    error = "the GRF file '" + gGrfPath +
            "' does not load: " + (reason.empty() ? archive.loadError : reason);
    return false;
  }
  PidFile textures;
  if (!ReadRegularFile(gPidPath.c_str(), pidBytes, reason) ||
      !textures.LoadFromMemory(pidBytes.data(), pidBytes.size())) {
    error = "the PID file '" + gPidPath +
            "' does not load: " + (reason.empty() ? textures.loadError : reason);
    return false;
  }
  if (swp) std::fclose(swp);
  swp = nullptr;
  if (!textures.OpenSwp(gSwpPath.c_str())) {
    error = "the SWP file '" + gSwpPath + "' does not load: " + textures.loadError;
    return false;
  }
  std::swap(swp, textures.swp);
  return true;
}

bool InitModels() {
  return LoadLevel(nullptr);
}

bool InitModels(LevelFiles& files) {
  return LoadLevel(&files);
}

void KillModels() {
  LogMessage("\n\n    KillModels");
  gDocument.Close();  // it owns the objects while it is open
  ReleaseModels();
  for (SceneObject* object : gSceneObjects) delete object;
  gSceneObjects.clear();
  for (SceneObject* object : gRemovedObjects) delete object;
  gRemovedObjects.clear();
  KillTerrain();
}

// Which level: the location's selection of its three files, from the SWP path given.
#include "level/level.h"

bool LocateLevel(const std::string& swpPath) {
  const std::string levelName = gLevelName, grfPath = gGrfPath, pidPath = gPidPath, swp = gSwpPath,
                    given = gCommandLineSwp;
  gCommandLineSwp = swpPath;
  const bool located = SelectLevelFiles();
  gCommandLineSwp = given;
  if (!located) SetLevelFiles(levelName, grfPath, pidPath, swp);
  return located;
}

void SetLevelFiles(const std::string& levelName, const std::string& grfPath,
                   const std::string& pidPath, const std::string& swpPath) {
  gLevelName = levelName;
  gGrfPath = grfPath;
  gPidPath = pidPath;
  gSwpPath = swpPath;
}

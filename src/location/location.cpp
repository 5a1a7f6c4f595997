#include "location/location.h"

#include "ui/ui.h"

std::string gLevelName;
std::string gGrfPath;
std::string gPidPath;
std::string gSwpPath;
std::string gCommandLineSwp;

// Placeholder until the registry and dialogs land: takes the command-line path as it is.
bool SelectLevelFiles() {
  LogMessage("\n\n    File Selection\n    ==============");
  gSwpPath = gCommandLineSwp;
  return true;
}

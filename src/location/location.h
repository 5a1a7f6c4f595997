// Finding the three files of one level: registry values, open-file dialogs, the name check.
#pragma once

#include <string>

extern std::string gLevelName;
extern std::string gGrfPath;
extern std::string gPidPath;
extern std::string gSwpPath;

// An SWP path given on the command line; when set it takes the place of the first SWP dialog.
extern std::string gCommandLineSwp;

// Sets the four globals above. False when the user cancelled a dialog.
bool SelectLevelFiles();

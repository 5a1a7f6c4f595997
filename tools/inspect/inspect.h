// veldview-inspect: the subcommand registry and the option handling the subcommands share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

// A subcommand. Each *_command.cpp defines one as a static object, which registers it.
class InspectCommand {
 public:
  using Run = int (*)(const std::vector<std::string>& args);

  InspectCommand(const char* name, const char* usage, const char* summary, Run run);

  const char* name;
  const char* usage;    // the arguments, e.g. "FILE.grf"
  const char* summary;  // one line for the help text
  Run run;
};

// Every registered subcommand, by name.
std::vector<const InspectCommand*> InspectCommands();
const InspectCommand* FindInspectCommand(const std::string& name);

// Prints "veldview-inspect: <message>" on the standard error stream; returns exit code 1.
int InspectFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A whole number from 0 to INT32_MAX written in decimal digits alone, as the options that name a
// record or an object take it. False, value untouched, for anything else.
bool ParseIndex(const std::string& text, int32_t& value);

// The three files of a level: LEVEL.swp, with --grf G and --pid P defaulting to L.grf and
// L-130.pid found as the viewer finds them, without dialogs: in the game's data directory (its
// settings file, its Wine prefix), beside the SWP file, or in data/ beside it (L: the SWP file
// name up to its last '-', or else its last '.'). Found nowhere, they are named beside the SWP.
class LevelOptions {
 public:
  std::string swpPath;
  std::string grfPath;
  std::string pidPath;
  // The arguments left for the subcommand, in order, with their values.
  std::vector<std::string> rest;
};

// valueOptions names the subcommand's own options that take a value (e.g. "--record"), so
// their values are not taken for LEVEL.swp. Both "--opt value" and "--opt=value" are accepted.
bool ParseLevelOptions(const std::vector<std::string>& args,
                       const std::vector<std::string>& valueOptions, LevelOptions& out,
                       std::string& error);

// Whether LEVEL.swp is a regular file that can be read; otherwise prints what it is instead
// ("veldview-inspect: PATH: is a named pipe"), and the command ends with exit code 1. The other
// two files' names derive from it: a wrong SWP file is named itself, not as a missing GRF file.
bool LevelSwpReadable(const LevelOptions& options);

// L.grf and L-130.pid beside swpPath.
void LevelFilesBeside(const std::string& swpPath, std::string& grfPath, std::string& pidPath);

// Loads the level of options as the viewer does, without a display: the location globals come
// from the options, message boxes are recorded in platform (installed, and echoed to standard
// error) and the loader's standard-output lines go to standard error, which keeps standard
// output for the JSON. True when the load sequence ran to the end.
bool LoadLevelHeadless(const LevelOptions& options, HeadlessPlatform& platform);
// Releases what LoadLevelHeadless loaded (models, placed objects, terrain) and the platform.
void ReleaseLevelHeadless();

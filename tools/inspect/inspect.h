// veldview-inspect: the subcommand registry and the option handling the subcommands share.
//
// Conventions of every subcommand: usage errors (an unknown option, a missing or bad value, an
// option that takes one value given twice) exit with 2, failures with 1; messages go to standard
// error and start with "veldview-inspect: "; "--opt value" and "--opt=value" are the same; "--"
// ends the options; COMMAND --help prints the command's usage on standard output.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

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

// Prints "veldview-inspect: <message>" on the standard error stream; returns kExitFailure.
int InspectFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same followed by the command's usage line; returns kExitUsage.
int InspectUsageError(const InspectCommand& command, const std::string& message);

// A whole number from 0 to INT32_MAX written in decimal digits alone, as the options that name a
// record or an object take it. False, value untouched, for anything else.
bool ParseIndex(const std::string& text, int32_t& value);

// An option a subcommand takes.
class OptionRule {
 public:
  const char* name;  // "--record", "-o"
  bool takesValue = false;
  bool repeatable = false;  // may be given more than once
};

// The arguments of a subcommand: its options in the order given, then the other arguments.
class CommandLine {
 public:
  std::vector<std::pair<std::string, std::string>> options;  // name, value ("" for a flag)
  std::vector<std::string> operands;

  bool Has(const std::string& name) const;
  // The value of an option given once; fallback when it is absent.
  std::string Value(const std::string& name, const std::string& fallback = "") const;
};

// Splits args by rules. "--" ends the options; "-" alone is an argument. False, with error set,
// for an unknown option, a missing value, a value given to a flag, or a single-value option
// given twice.
bool ParseCommandLine(const std::vector<std::string>& args, const std::vector<OptionRule>& rules,
                      CommandLine& out, std::string& error);

// Which of --grf G and --pid P a subcommand reads.
enum LevelFileOptions { kGrfOption = 1, kPidOption = 2, kGrfAndPidOptions = 3 };

// The three files of a level: LEVEL.swp, with --grf G and --pid P defaulting to L.grf and
// L-130.pid found as the viewer finds them, without dialogs: in the game's data directory (its
// settings file, its Wine prefix), beside the SWP file, or in data/ beside it (L: the SWP file
// name up to its last '-', or else its last '.'). Found nowhere, they are named beside the SWP.
class LevelOptions {
 public:
  std::string swpPath;
  std::string grfPath;
  std::string pidPath;
  // The subcommand's own options, in order, and the arguments after LEVEL.swp.
  CommandLine line;
};

// Parses LEVEL.swp, the level options that levelFiles names and the subcommand's own rules;
// operands is the number of arguments the subcommand takes, LEVEL.swp included. False, with error
// set, for a usage error.
bool ParseLevelOptions(const std::vector<std::string>& args, const std::vector<OptionRule>& rules,
                       int levelFiles, size_t operands, LevelOptions& out, std::string& error);

// Whether LEVEL.swp is a regular file that can be read and is no other kind of level file;
// otherwise prints what it is instead ("veldview-inspect: PATH: is a named pipe", "PATH: is a GRF
// archive, not an SWP texel store"), and the command ends with exit code 1. The other two files'
// names derive from it: a wrong SWP file is named itself, not as a missing GRF file.
bool LevelSwpReadable(const LevelOptions& options);

// Names are data: text in double quotes, with '"', '\\' and bytes outside printable ASCII
// escaped (\x0a), so one name stays on its line; "-" for none.
std::string QuotedText(const char* text);

// "-" as an output file: standard output.
constexpr const char* kStandardOutput = "-";
// The file name's suffix from its last '.', in lower case ("" without one): ".png".
std::string FileSuffix(const std::string& path);
// Writes bytes to path through the safe writer, or to standard output for "-".
bool WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

// A load error as the message after "PATH: ": the system's "cannot open the file: " dropped, so
// a missing file reads "PATH: No such file or directory".
std::string LoadReason(const std::string& loadError);

// L.grf and L-130.pid beside swpPath.
void LevelFilesBeside(const std::string& swpPath, std::string& grfPath, std::string& pidPath);

// Loads the level of options as the viewer does, without a display: the location globals come
// from the options, message boxes are recorded in platform (installed, and echoed to standard
// error) and the loader's standard-output lines go to standard error, which keeps standard
// output for the JSON. True when the load sequence ran to the end.
bool LoadLevelHeadless(const LevelOptions& options, HeadlessPlatform& platform);
// Releases what LoadLevelHeadless loaded (models, placed objects, terrain) and the platform.
void ReleaseLevelHeadless();

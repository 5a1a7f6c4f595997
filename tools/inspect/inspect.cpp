/*
 * Keeps the list of subcommands and turns raw arguments into level paths and leftover options.
 * Command objects add themselves to one shared list during static initialisation, and later
 * lookups only read it. ParseLevelOptions takes out the paths of the level and hands the rest on
 * in order, each value right behind its option, so a caller can step over the pair. Parse errors
 * come back as text for the caller to print through InspectFailure, whose result doubles as the
 * exit code.
 */
#include "inspect.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "formats/formats.h"
#include "level/level.h"

namespace {

std::vector<const InspectCommand*>& Registry() {
  // Built on first use, so a command in another source file can register whatever order the static
  // objects are constructed in.
  static std::vector<const InspectCommand*> commands;
  return commands;
}

// "--name=value" splits into name and value; other arguments come back whole.
bool SplitOption(const std::string& arg, std::string& name, std::string& value) {
  // Splits at the first '=', so "--set=a=1" gives "--set" and "a=1".
  size_t equals = arg.find('=');
  if (arg.rfind("--", 0) != 0 || equals == std::string::npos) return false;
  name = arg.substr(0, equals);
  value = arg.substr(equals + 1);
  return true;
}

}  // namespace

InspectCommand::InspectCommand(const char* name, const char* usage, const char* summary, Run run)
    : name(name), usage(usage), summary(summary), run(run) {
  // The list keeps the bare pointer, so a command must live as long as the program.
  Registry().push_back(this);
}

std::vector<const InspectCommand*> InspectCommands() {
  std::vector<const InspectCommand*> commands = Registry();
  // Sorts a copy, since registration order depends on how the program is linked.
  std::sort(commands.begin(), commands.end(), [](const InspectCommand* a, const InspectCommand* b) {
    return std::strcmp(a->name, b->name) < 0;
  });
  return commands;
}

const InspectCommand* FindInspectCommand(const std::string& name) {
  for (const InspectCommand* command : Registry()) {
    if (name == command->name) return command;
  }
  return nullptr;
}

bool ParseIndex(const std::string& text, int32_t& value) {
  if (text.empty() || text[0] == '+' || text[0] == '-') return false;
  errno = 0;
  char* end = nullptr;
  long parsed = std::strtol(text.c_str(), &end, 10);
  // Where long has 64 bits, 2147483648 parses without an error, so the limit needs its own test.
  if (errno != 0 || *end != '\0' || parsed > INT32_MAX) return false;
  value = static_cast<int32_t>(parsed);
  return true;
}

int InspectFailure(const char* format, ...) {
  std::fputs("veldview-inspect: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  return 1;
}

bool LevelSwpReadable(const LevelOptions& options) {
  std::string reason;
  if (IsReadableRegularFile(options.swpPath, reason)) return true;
  InspectFailure("%s: %s", options.swpPath.c_str(), reason.c_str());
  return false;
}

void LevelFilesBeside(const std::string& swpPath, std::string& grfPath, std::string& pidPath) {
  size_t slash = swpPath.find_last_of('/');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string directory = swpPath.substr(0, nameStart);
  std::string name = swpPath.substr(nameStart);
  // "maps/town-2.swp" is cut at the '-' to give "maps/town.grf" and "maps/town-130.pid". With
  // neither '-' nor '.', cut is npos and the whole name is kept.
  size_t cut = name.find_last_of('-');
  if (cut == std::string::npos) cut = name.find_last_of('.');
  std::string level = name.substr(0, cut);
  grfPath = directory + level + ".grf";
  pidPath = directory + level + "-130.pid";
}

bool ParseLevelOptions(const std::vector<std::string>& args,
                       const std::vector<std::string>& valueOptions, LevelOptions& out,
                       std::string& error) {
  out = LevelOptions();
  auto takesValue = [&](const std::string& name) {
    return name == "--grf" || name == "--pid" ||
           std::find(valueOptions.begin(), valueOptions.end(), name) != valueOptions.end();
  };
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i], value;
    bool joined = SplitOption(args[i], name, value);
    if (takesValue(name)) {
      if (!joined) {
        if (i + 1 >= args.size()) {
          error = "option " + name + " needs a value";
          return false;
        }
        // Taken even if it starts with '-', so that "--move -1,0,0" works.
        value = args[++i];
      }
      if (name == "--grf") {
        out.grfPath = value;
      } else if (name == "--pid") {
        out.pidPath = value;
      } else {
        // Both spellings end up as a pair: "--at=1,2" is passed on as "--at" and "1,2".
        out.rest.push_back(name);
        out.rest.push_back(value);
      }
    } else if (out.swpPath.empty() && (name.empty() || name[0] != '-')) {
      out.swpPath = args[i];
    } else {
      out.rest.push_back(args[i]);
    }
  }
  if (out.swpPath.empty()) {
    error = "no LEVEL.swp given";
    return false;
  }

  std::string grfFound, pidFound;
  FindLevelFiles(out.swpPath, grfFound, pidFound);
  // Paths given by option win; the search only fills the gaps.
  if (out.grfPath.empty()) out.grfPath = grfFound;
  if (out.pidPath.empty()) out.pidPath = pidFound;
  return true;
}

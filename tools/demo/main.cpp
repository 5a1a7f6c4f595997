// veldview-demo-level [--objects N] FOLDER: writes the demo level (or, with --objects, a generated
// level of N placed objects for measurements) into FOLDER, laid out as the game lays out its
// files, with a settings file that points the viewer at them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/core.h"
#include "demolevel.h"

namespace {

void PrintUsage(FILE* out) {
  std::fprintf(out,
               "usage: veldview-demo-level [--objects N] FOLDER\n"
               "Writes FOLDER/data/%s.grf, FOLDER/data/%s-130.pid, FOLDER/%s-130.swp and the\n"
               "settings file FOLDER/config/Quellmark/Veldmoor.conf; then open the level with\n"
               "  XDG_CONFIG_HOME=FOLDER/config veldview FOLDER/%s-130.swp\n"
               "With --objects N (1 to 1000000) it writes the generated level '%s' of N objects\n"
               "instead. --opt=value is --opt value; -- ends the options.\n"
               "Exit status: 0 written, 1 on a failure, 2 on a usage error.\n",
               kDemoLevelName, kDemoLevelName, kDemoLevelName, kDemoLevelName, kGeneratedLevelName);
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "veldview-demo-level: %s\n", message.c_str());
  PrintUsage(stderr);
  return 2;
}

bool ParseObjects(const std::string& text, int& objects) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  long count = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || count < 1 || count > 1000000) return false;
  objects = static_cast<int>(count);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int objects = 0;
  bool objectsGiven = false, optionsEnded = false;
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!optionsEnded && (arg == "--help" || arg == "-h")) {
      PrintUsage(stdout);
      return 0;
    }
    if (!optionsEnded && arg == "--version") {
      std::printf("veldview-demo-level %s\n", kVersionNumber);
      return 0;
    }
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (arg == "--objects" || arg.rfind("--objects=", 0) == 0)) {
      if (objectsGiven) return UsageError("option --objects is given more than once");
      const bool joined = arg.size() > 9;
      if (!joined && i + 1 >= argc) return UsageError("option --objects needs a value");
      const std::string value = joined ? arg.substr(10) : argv[++i];
      if (!ParseObjects(value, objects)) {
        return UsageError("--objects needs a whole number from 1 to 1000000, not '" + value + "'");
      }
      objectsGiven = true;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      return UsageError("unknown option '" + arg + "'");
    } else if (!folder.empty()) {
      return UsageError("unexpected argument '" + arg + "'");
    } else {
      folder = arg;
    }
  }
  if (folder.empty()) return UsageError("no FOLDER given");
  std::string error;
  const bool written =
      objects > 0 ? WriteGeneratedLevel(folder, objects, error) : WriteDemoLevel(folder, error);
  if (!written) {
    std::fprintf(stderr, "veldview-demo-level: %s\n", error.c_str());
    return 1;
  }
  const std::string name = objects > 0 ? kGeneratedLevelName : kDemoLevelName;
  std::error_code code;
  std::printf("%s\n", (std::filesystem::absolute(folder, code) / (name + "-130.swp")).c_str());
  return 0;
}

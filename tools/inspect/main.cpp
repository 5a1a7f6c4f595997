// veldview-inspect: answers questions about a level's files without a display.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/safefile.h"
#include "inspect.h"

namespace {

void PrintUsage(FILE* out) {
  std::fprintf(out, "usage: veldview-inspect COMMAND ARGUMENTS...\n\ncommands:\n");
  for (const InspectCommand* command : InspectCommands()) {
    std::fprintf(out, "  %s %s\n      %s\n", command->name, command->usage, command->summary);
  }
  std::fprintf(
      out,
      "\nCommands that take LEVEL.swp and read the level's GRF or PID file also take\n"
      "--grf G and --pid P. Without them L.grf and L-130.pid are looked for in the game's\n"
      "data directory, beside the SWP file and in data/ beside it.\n\n"
      "Exit status: 0 done, 1 failed, 2 usage error (diff: 0 same, 1 different, 2 trouble).\n"
      "veldview-inspect --help shows this text, veldview-inspect COMMAND --help the\n"
      "command's usage, veldview-inspect --version the version.\n");
}

// Tests simulate a full disk: VELDVIEW_WRITE_LIMIT=N lets the files written take N bytes.
void ApplyWriteLimit() {
  // An empty variable counts as unset and leaves the limit alone.
  const char* limit = std::getenv("VELDVIEW_WRITE_LIMIT");
  if (limit && *limit) SetSafeFileWriteLimit(std::strtoll(limit, nullptr, 10));
}

// --help or -h among the options (before a "--").
bool AsksForHelp(const std::vector<std::string>& args) {
  // The scan knows no option rules, so "--help" counts even where it stands as another option's
  // value, as in "--grf --help".
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  std::string name = argv[1];
  // These words are tested before the registry, so a subcommand registered as "help" could not be
  // reached.
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(stdout);
    return 0;
  }
  if (name == "--version") {
    std::printf("veldview-inspect %s\n", kVersionNumber);
    return 0;
  }
  const InspectCommand* command = FindInspectCommand(name);
  if (!command) {
    InspectFailure("unknown command '%s' (try --help)", name.c_str());
    // InspectFailure's own result, 1, is dropped because an unknown command is a usage error.
    return kExitUsage;
  }
  // argc is at least 2 here, so the range is valid, and empty when only the command was typed.
  std::vector<std::string> args(argv + 2, argv + argc);
  // Answered before the command runs, so help needs neither a level file nor otherwise correct
  // arguments.
  if (AsksForHelp(args)) {
    std::printf("usage: veldview-inspect %s %s\n%s\n", command->name, command->usage,
                command->summary);
    return 0;
  }
  // Set before the command starts, so the limit is in place for its first write.
  ApplyWriteLimit();
  return command->run(args);
}

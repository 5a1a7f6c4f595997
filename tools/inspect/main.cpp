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
      "\nCommands that take LEVEL.swp also take --grf G and --pid P. Without them L.grf\n"
      "and L-130.pid are looked for in the game's data directory, beside the SWP file\n"
      "and in data/ beside it.\n\n"
      "veldview-inspect --help shows this text, veldview-inspect --version the version.\n");
}

// Tests simulate a full disk: VELDVIEW_WRITE_LIMIT=N lets the files written take N bytes.
void ApplyWriteLimit() {
  const char* limit = std::getenv("VELDVIEW_WRITE_LIMIT");
  if (limit && *limit) SetSafeFileWriteLimit(std::strtoll(limit, nullptr, 10));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  std::string name = argv[1];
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
    return 2;
  }
  ApplyWriteLimit();
  std::vector<std::string> args(argv + 2, argv + argc);
  return command->run(args);
}

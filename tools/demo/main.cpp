// veldview-demo-level [--objects N] FOLDER: writes the demo level (or, with --objects, a generated
// level of N placed objects for measurements) into FOLDER, laid out as the game lays out its
// files, with a settings file that points the viewer at them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "demolevel.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: veldview-demo-level [--objects N] FOLDER\n"
               "Writes FOLDER/data/%s.grf, FOLDER/data/%s-130.pid, FOLDER/%s-130.swp and the\n"
               "settings file FOLDER/config/Quellmark/Veldmoor.conf; then open the level with\n"
               "  XDG_CONFIG_HOME=FOLDER/config veldview FOLDER/%s-130.swp\n"
               "With --objects N it writes the generated level '%s' of N objects instead.\n",
               kDemoLevelName, kDemoLevelName, kDemoLevelName, kDemoLevelName, kGeneratedLevelName);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int objects = 0;
  int next = 1;
  if (argc == 4 && std::strcmp(argv[1], "--objects") == 0) {
    char* end = nullptr;
    long count = std::strtol(argv[2], &end, 10);
    if (*end != '\0' || count < 1 || count > 1000000) return Usage();
    objects = static_cast<int>(count);
    next = 3;
  }
  if (argc != next + 1 || argv[next][0] == '-') return Usage();
  std::string error;
  const bool written = objects > 0 ? WriteGeneratedLevel(argv[next], objects, error)
                                   : WriteDemoLevel(argv[next], error);
  if (!written) {
    std::fprintf(stderr, "veldview-demo-level: %s\n", error.c_str());
    return 1;
  }
  const std::string name = objects > 0 ? kGeneratedLevelName : kDemoLevelName;
  std::error_code code;
  std::printf("%s\n", (std::filesystem::absolute(argv[next], code) / (name + "-130.swp")).c_str());
  return 0;
}

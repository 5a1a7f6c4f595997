// veldview-demo-level FOLDER: writes the demo level into FOLDER, laid out as the game lays out
// its files, with a settings file that points the viewer at them.
#include <cstdio>
#include <filesystem>
#include <string>

#include "demolevel.h"

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "usage: veldview-demo-level FOLDER\n"
                 "Writes FOLDER/data/%s.grf, FOLDER/data/%s-130.pid, FOLDER/%s-130.swp and the\n"
                 "settings file FOLDER/config/Quellmark/Veldmoor.conf; then open the level with\n"
                 "  XDG_CONFIG_HOME=FOLDER/config veldview FOLDER/%s-130.swp\n",
                 kDemoLevelName, kDemoLevelName, kDemoLevelName, kDemoLevelName);
    return 2;
  }
  std::string error;
  if (!WriteDemoLevel(argv[1], error)) {
    std::fprintf(stderr, "veldview-demo-level: %s\n", error.c_str());
    return 1;
  }
  std::error_code code;
  std::printf("%s\n", (std::filesystem::absolute(argv[1], code) /
                       (std::string(kDemoLevelName) + "-130.swp"))
                          .c_str());
  return 0;
}

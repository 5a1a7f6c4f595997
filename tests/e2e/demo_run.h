// One run of the program on the demo level, on a private virtual X server, in a folder of its own
// with its settings and home folders there too: driven by drive_steps.sh with the steps, or, with
// no steps, run as it is with the options (a --frames run). The test hooks' files are info.txt,
// stats.txt, textures.txt, outliner.txt and properties.txt in the folder; F12 saves into
// home/Pictures. A driven run is a --frames run (dialogs answered without a user) unless it is
// interactive.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "demolevel.h"
#include "test_files.h"

class DemoRun {
 public:
  std::filesystem::path dir;
  int exitCode = -1;
  std::string out, error;

  DemoRun(const std::string& name, const std::string& options, const std::string& steps,
          const std::string& settings = "", bool interactive = false) {
    namespace fs = std::filesystem;
    dir = fs::current_path() / name;
    fs::remove_all(dir);
    if (!WriteDemoLevel((dir / "level").string(), error)) return;
    fs::create_directories(dir / "home/Pictures");
    if (!settings.empty()) WriteFile(dir / "level/config/VeldView/VeldView.ini", settings);
    const std::string binary = std::string(VV_BINARY_DIR);
    const std::string e2e = std::string(VV_SOURCE_DIR) + "/tests/e2e";
    const std::string program = steps.empty()
                                    ? binary + "/veldview " + options + " level/demo-130.swp"
                                    : e2e + "/drive_steps.sh " + binary + "/veldview " +
                                          (interactive ? "" : "--frames 100000000 ") + options +
                                          " level/demo-130.swp -- " + steps;
    const std::string command =
        "cd '" + dir.string() + "' && HOME='" + (dir / "home").string() + "' XDG_CONFIG_HOME='" +
        (dir / "level/config").string() + "' WINEPREFIX='" + (dir / "no-wine").string() +
        "' VELDVIEW_INFO_TEXT=info.txt VELDVIEW_STATS_TEXT=stats.txt" +
        " VELDVIEW_TEXTURES_TEXT=textures.txt" + " VELDVIEW_OUTLINER_TEXT=outliner.txt" +
        " VELDVIEW_PROPERTIES_TEXT=properties.txt GRAB_SCREEN=" + binary +
        "/tests/e2e/grab_screen POINTER_GRABBED=" + binary +
        "/tests/e2e/pointer_grabbed timeout 120 " + e2e + "/with_xvfb.sh " + program +
        " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    out = ReadFile(dir / "out.txt");
    error = ReadFile(dir / "err.txt");
  }
};

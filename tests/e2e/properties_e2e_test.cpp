// The properties panel of the real program on a private virtual X server, under a locale that
// writes 1,5 for 1.5: the monument selected by a click, a new X position typed into the panel,
// the level saved, and the saved file's scene read back by the inspector.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "demolevel.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

TEST(PropertiesEndToEnd, AnXPositionTypedIntoThePanelIsSavedWithTheLevel) {
  const fs::path dir = fs::current_path() / "properties_e2e";
  fs::remove_all(dir);
  std::string error;
  ASSERT_TRUE(WriteDemoLevel((dir / "level").string(), error)) << error;
  fs::create_directories(dir / "locales");
  const std::string localedef = "localedef -i de_DE -f UTF-8 '" +
                                (dir / "locales/de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(localedef.c_str()), 0) << "needs Debian's locales package";

  const std::string binary = VV_BINARY_DIR;
  const std::string e2e = std::string(VV_SOURCE_DIR) + "/tests/e2e";
  // The view's middle is the monument; the panel opens after the click, beside the view.
  const std::string steps =
      "key:Escape click-middle press:alt+v menu:View press:p no-menu handled full:props.txt "
      "'click-at:props.txt:Position X' key:ctrl+a 'key:1 2 period 5 Return' key:ctrl+s title";
  const std::string command = "cd '" + dir.string() + "' && HOME='" + (dir / "home").string() +
                              "' XDG_CONFIG_HOME='" + (dir / "level/config").string() +
                              "' WINEPREFIX='" + (dir / "no-wine").string() +
                              "' LC_ALL=de_DE.UTF-8 LOCPATH='" + (dir / "locales").string() +
                              "' VELDVIEW_PROPERTIES_TEXT=props.txt timeout 120 " + e2e +
                              "/with_xvfb.sh " + e2e + "/drive_steps.sh " + binary +
                              "/veldview --frames 100000000 --hide-help level/demo-130.swp "
                              "-- " +
                              steps + " >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(dir / "err.txt");

  // The panel showed the monument, its new position written the locale-free way.
  const std::string panel = ReadFile(dir / "props.txt");
  EXPECT_NE(panel.find("title demo_monument (object "), std::string::npos) << panel;
  EXPECT_NE(panel.find("\nPosition X\t12.5\t"), std::string::npos) << panel;
  EXPECT_NE(panel.find("\nName\tOld Monument\t"), std::string::npos) << panel;
  EXPECT_NE(panel.find("\nmessage \n"), std::string::npos) << panel;
  // Saved: no '*' in the title after Ctrl+S.
  EXPECT_NE(ReadFile(dir / "out.txt").find("\nVeldmoor Level Viewer (VeldView v0.0) - demo\n"),
            std::string::npos)
      << ReadFile(dir / "out.txt");

  const std::string inspect = "cd '" + dir.string() + "' && " + binary +
                              "/tools/inspect/veldview-inspect scene level/demo-130.swp "
                              ">scene.json 2>/dev/null";
  ASSERT_EQ(std::system(inspect.c_str()), 0);
  const std::string json = ReadFile(dir / "scene.json");
  const size_t monument = json.find("\"name\":\"Monument\"");
  ASSERT_NE(monument, std::string::npos) << json.substr(0, 2000);
  const size_t next = json.find("\"name\":", monument + 1);
  const std::string entry = json.substr(monument, next - monument);
  EXPECT_NE(entry.find("\"position\":[12.5,6,2]"), std::string::npos) << entry;
}

}  // namespace

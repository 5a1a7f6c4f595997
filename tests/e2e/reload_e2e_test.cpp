// The real program on private virtual X servers: the level reloading by itself when another
// program replaces its GRF, and unsaved changes coming back after the program was killed.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "demolevel.h"
#include "e2e/demo_view.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

const std::string kVeldview = std::string(VV_BINARY_DIR) + "/veldview";
const std::string kInspect = std::string(VV_BINARY_DIR) + "/tools/inspect/veldview-inspect";
const std::string kDriver = std::string(VV_SOURCE_DIR) + "/tests/e2e/drive_reload.sh";
const std::string kTitle = "Veldmoor Level Viewer (VeldView v0.0)";

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The demo level in level/ of a folder of its own, with the home and the viewer's settings
// (config/) there too; the recovery interval is one second.
class ReloadEndToEnd : public ::testing::Test {
 protected:
  fs::path dir;
  int exitCode = -1;
  std::string out, err, log;

  void SetUp() override {
    dir = fs::current_path() / (std::string("reload_") +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    std::string error;
    ASSERT_TRUE(WriteDemoLevel((dir / "level").string(), error)) << error;
    fs::remove_all(dir / "level/config");  // the level's files are found beside the SWP
    fs::create_directories(dir / "home/Pictures");
    fs::create_directories(dir / "config");
  }

  std::string Shell(const std::string& command) const {
    return "cd '" + dir.string() + "' && HOME='" + (dir / "home").string() + "' XDG_CONFIG_HOME='" +
           (dir / "config").string() + "' WINEPREFIX='" + (dir / "no-wine").string() +
           "' VELDVIEW_RECOVERY_SECONDS=1 " + command;
  }

  void Drive(const std::string& arguments) {
    const std::string command =
        Shell("timeout 150 " + std::string(VV_SOURCE_DIR) + "/tests/e2e/with_xvfb.sh " + kDriver +
              " " + arguments + " >out.txt 2>err.txt");
    const int status = std::system(command.c_str());
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    out = ReadFile(dir / "out.txt");
    err = ReadFile(dir / "err.txt");
    log = ReadFile(dir / "debuglog.txt");
  }

  // The scene dump of the level as it is on disk.
  std::string Scene() const {
    const std::string command =
        Shell(kInspect + " scene level/demo-130.swp >scene.json 2>/dev/null");
    return std::system(command.c_str()) == 0 ? ReadFile(dir / "scene.json") : "";
  }
};

// The id of the object of this name in a scene dump; 0 when there is none.
int IdOf(const std::string& scene, const std::string& name) {
  const size_t at = scene.find("\"name\":\"" + name + "\"");
  const size_t id = at == std::string::npos ? at : scene.rfind("{\"id\":", at);
  return id == std::string::npos ? 0 : std::atoi(scene.c_str() + id + 6);
}

// The monument in the middle of the view is deleted by another program while the viewer runs;
// the viewer reloads by itself and the monument is gone from its view.
TEST_F(ReloadEndToEnd, TheViewerReloadsByItselfWhenTheGrfIsReplaced) {
  const int monument = IdOf(Scene(), "Monument");
  ASSERT_GT(monument, 0);
  Drive("changed " + kVeldview + " level/demo-130.swp " + kInspect + " " +
        std::to_string(monument));
  ASSERT_EQ(exitCode, 0) << err << out;
  EXPECT_EQ(Count(log, "\nLevel reloaded: "), 1u) << log;
  EXPECT_EQ(err.find("[Files Changed]"), std::string::npos) << err;  // nothing was unsaved
  EXPECT_EQ(err.find("[Reload]"), std::string::npos) << err;

  // F12 before and right after the reload, the last frame a while later.
  std::vector<fs::path> shots;
  for (const auto& entry : fs::directory_iterator(dir / "home/Pictures"))
    shots.push_back(entry.path());
  ASSERT_EQ(shots.size(), 2u);
  std::sort(shots.begin(), shots.end(), [](const fs::path& a, const fs::path& b) {
    return fs::last_write_time(a) < fs::last_write_time(b);
  });
  const QImage before(QString::fromStdString(shots[0].string()));
  const QImage reloaded(QString::fromStdString(shots[1].string()));
  const QImage after(QString::fromStdString((dir / "last.png").string()));
  ASSERT_EQ(before.size(), QSize(800, 600));
  ASSERT_EQ(reloaded.size(), before.size());
  ASSERT_EQ(after.size(), before.size());
  // Around the monument's foot the picture changed; the house beside it did not.
  int x = 0, y = 0;
  Project(kDemoMonument, x, y);
  auto differing = [&](int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int row = y0; row < y1; ++row)
      for (int column = x0; column < x1; ++column)
        count += std::abs(qGray(before.pixel(column, row)) - qGray(after.pixel(column, row))) > 24;
    return count;
  };
  EXPECT_GT(differing(x - 15, y - 40, x + 15, y), 200);
  EXPECT_EQ(differing(80, 210, 260, 330), 0);
  // The status line's white box at the bottom left says so.
  auto white = [](int r, int g, int b) { return r > 240 && g > 240 && b > 240; };
  EXPECT_EQ(CountPixels(before, 8, 576, 200, 596, white), 0);
  EXPECT_GT(CountPixels(reloaded, 8, 576, 200, 596, white), 1000);
}

// Edited, then killed once the recovery file is there; the next start is answered Yes on the
// question to restore, shows the change unsaved and saves it.
TEST_F(ReloadEndToEnd, ChangesOfAKilledRunAreRestoredAtTheNextStart) {
  const std::string original = ReadFile(dir / "level/data/demo.grf");
  Drive("recovery " + kVeldview + " level/demo-130.swp");
  ASSERT_EQ(exitCode, 0) << err << out;
  const std::string demo = "\n" + kTitle + " - demo";
  EXPECT_NE(out.find(demo + "*\n" + demo + "\n"), std::string::npos) << out;
  EXPECT_EQ(ReadFile(dir / "level/data/demo.grf.bak"), original);  // untouched until the save
  // The second run's log: restored from the recovery file, saved, and its own save (watched, with
  // a second left before the end) reloaded nothing.
  EXPECT_NE(log.find("\nRestoring the unsaved changes from '" + (dir / "config/VeldView").string()),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\nLevel saved: '"), std::string::npos);
  EXPECT_EQ(log.find("Reload Level"), std::string::npos);
  const std::string scene = Scene();
  EXPECT_EQ(Count(scene, "\"name\":\"Monument\""), 2u) << scene.substr(0, 2000);
  // Saved: the recovery files are gone.
  for (const auto& entry : fs::directory_iterator(dir / "config/VeldView"))
    EXPECT_EQ(entry.path().filename().string().rfind("recovery-", 0), std::string::npos)
        << entry.path();
}

}  // namespace

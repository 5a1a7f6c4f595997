// The real program on private virtual X servers: levels opened from the window, the recent
// levels across runs, files beside the SWP, screenshots, saved views and bad input.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "demolevel.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

const std::string kVeldview = std::string(VV_BINARY_DIR) + "/veldview";
const std::string kScripts = std::string(VV_SOURCE_DIR) + "/tests/e2e";
const std::string kReadClipboard = std::string(VV_BINARY_DIR) + "/tests/e2e/read_clipboard";
const std::string kPointerGrabbed = std::string(VV_BINARY_DIR) + "/tests/e2e/pointer_grabbed";
const std::string kInspect = std::string(VV_BINARY_DIR) + "/tools/inspect/veldview-inspect";
const std::string kTitle = "Veldmoor Level Viewer (VeldView v0.0)";
const Vector3 kSecondStart(3, 4, 5);
// File > Recent Levels > 2, each key once its menu holds the keyboard.
const std::string kSecondRecentLevel =
    "press:alt+f menu:File press:r 'menu:Recent Levels' press:2 no-menu handled";

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A level of its own name with nothing but a player start, its three files in one folder.
void WriteSecondLevel(const fs::path& folder) {
  SceneBuilder level;
  PidBuilder textures;
  level.Place(0, "PlayerStart", kSecondStart,
              AddProperties(level.values, {Property::Of("Class", "Player")}));
  level.Finish();
  fs::create_directories(folder);
  ASSERT_TRUE(level.Save((folder / "second.grf").string()));
  ASSERT_TRUE(
      textures.Save((folder / "second-130.pid").string(), (folder / "second-130.swp").string()));
}

// A folder with the demo level (demo/, its data/ beside the SWP), the second level (second/), a
// home with a pictures folder, and no game settings: every run finds the level files beside the
// SWP. The viewer's settings live in config/.
class ViewerEndToEnd : public ::testing::Test {
 protected:
  fs::path dir;
  int exitCode = -1;
  std::string out, err, log;

  void SetUp() override {
    dir = fs::current_path() / (std::string("viewer_") +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    std::string error;
    ASSERT_TRUE(WriteDemoLevel((dir / "demo").string(), error)) << error;
    fs::remove_all(dir / "demo/config");  // the demo's game settings are not needed
    WriteSecondLevel(dir / "second");
    fs::create_directories(dir / "home/Pictures");
    fs::create_directories(dir / "config");
  }

  fs::path Demo() const { return dir / "demo/demo-130.swp"; }
  fs::path Second() const { return dir / "second/second-130.swp"; }
  fs::path Settings() const { return dir / "config/VeldView/VeldView.ini"; }

  // Runs the command in the folder, the file dialogs answered by the lines of answers.
  void Run(const std::string& command, const std::string& answers = "") {
    WriteFile(dir / "answers.txt", answers);
    const std::string shell = "cd '" + dir.string() + "' && HOME='" + (dir / "home").string() +
                              "' XDG_CONFIG_HOME='" + (dir / "config").string() + "' WINEPREFIX='" +
                              (dir / "no-wine").string() + "' VELDVIEW_FILE_ANSWERS='" +
                              (dir / "answers.txt").string() +
                              "' POINTER_GRABBED=" + kPointerGrabbed + " timeout 120 " + kScripts +
                              "/with_xvfb.sh " + command + " >out.txt 2>err.txt";
    int status = std::system(shell.c_str());
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    out = ReadFile(dir / "out.txt");
    err = ReadFile(dir / "err.txt");
    log = ReadFile(dir / "debuglog.txt");
  }

  // drive_steps.sh on the level with the steps; the run never ends by itself.
  void Drive(const std::string& arguments, const std::string& steps,
             const std::string& answers = "") {
    Run(kScripts + "/drive_steps.sh " + kVeldview + " --frames 100000000 " + arguments + " -- " +
            steps,
        answers);
  }

  std::vector<fs::path> Screenshots(const fs::path& folder) const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().rfind("veldview-", 0) == 0)
        found.push_back(entry.path());
    return found;
  }

  void ExpectFinalCamera(Vector3 position, float yaw, float pitch) const {
    float v[5];
    size_t at = out.rfind("camera ");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(
        std::sscanf(out.c_str() + at, "camera %f,%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3], &v[4]),
        5);
    EXPECT_NEAR(v[0], position.x, 1e-4);
    EXPECT_NEAR(v[1], position.y, 1e-4);
    EXPECT_NEAR(v[2], position.z, 1e-4);
    EXPECT_NEAR(v[3], yaw, 1e-4);
    EXPECT_NEAR(v[4], pitch, 1e-4);
  }
};

TEST_F(ViewerEndToEnd, F12ThenCtrlOShowsTheSecondLevelAndASavedViewBringsTheCameraBack) {
  Drive(
      "--hide-help --screenshot last.png '" + Demo().string() + "'",
      "key:F12 'wait:home/Pictures/veldview-demo-*.png' title key:ctrl+o 'titled: - second' title "
      "key:shift+F2 hold:w:1 key:shift+F3 key:F2",
      Second().string() + "\n");
  ASSERT_EQ(exitCode, 0) << err;

  // The demo opened from the command line without a question.
  EXPECT_EQ(err.find("[Veldmoor Data Drive Not Found]"), std::string::npos) << err;
  EXPECT_NE(log.find("\nChecking for GRF file: '" + (dir / "demo/data/demo.grf").string() +
                     "'... found beside the SWP file."),
            std::string::npos)
      << log;
  EXPECT_NE(out.find("\n" + kTitle + " - demo\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n" + kTitle + " - second\n"), std::string::npos) << out;

  // F12 saved the demo's view at the window's size.
  const std::vector<fs::path> shots = Screenshots(dir / "home/Pictures");
  ASSERT_EQ(shots.size(), 1u);
  QImage first(QString::fromStdString(shots[0].string()));
  EXPECT_EQ(first.width(), 800);
  EXPECT_EQ(first.height(), 600);
  EXPECT_NE(log.find("\nScreenshot saved: '" + shots[0].string() + "'"), std::string::npos);

  // The last frame shows the second level: the demo's scene is gone.
  QImage last(QString::fromStdString((dir / "last.png").string()));
  ASSERT_EQ(last.size(), first.size());
  int changed = 0;
  for (int y = 100; y < 600; ++y)
    for (int x = 0; x < 800; ++x) changed += first.pixel(x, y) != last.pixel(x, y) ? 1 : 0;
  EXPECT_GT(changed, 100000);

  EXPECT_EQ(Count(log, "InitModels (load level)"), 2u);
  const size_t second = log.rfind("InitModels (load level)");
  EXPECT_NE(log.find("\n\nLoading Level 'second'", second), std::string::npos);
  EXPECT_LT(log.find("\n\n    KillModels"), second);
  // Saved at the second level's start (view 2), moved with W (view 3), recalled with F2.
  const std::string settings = ReadFile(Settings());
  EXPECT_NE(settings.find("second\\2=3 4 5 0 0\n"), std::string::npos) << settings;
  float x, y, z;
  const size_t moved = settings.find("second\\3=");
  ASSERT_NE(moved, std::string::npos) << settings;
  ASSERT_EQ(std::sscanf(settings.c_str() + moved, "second\\3=%f %f %f", &x, &y, &z), 3);
  // At least one frame's step, a tenth of a second at speed 3.3, however few frames were drawn.
  EXPECT_GT(y, kSecondStart.y + 0.3f);
  ExpectFinalCamera(kSecondStart, 0, 0);
}

// The monument in the middle of the view is selected and duplicated, the copy undone and redone,
// the level saved; a second duplicate (of what is selected then) is left unsaved, so Ctrl+O asks
// first (a scripted run takes "Discard") and the second level opens; the run then ends without a
// question.
TEST_F(ViewerEndToEnd, EditsAreUndoneRedoneSavedAndOpeningAnotherLevelAsksFirst) {
  const std::string original = ReadFile(dir / "demo/data/demo.grf");
  Drive("--hide-help '" + Demo().string() + "'",
        "key:Escape click-middle key:ctrl+d 'titled: - demo*' title key:ctrl+z 'titled: - demo' "
        "title key:ctrl+shift+z key:ctrl+s 'titled: - demo' title click-middle key:ctrl+d "
        "'titled: - demo*' title key:ctrl+o 'titled: - second' title",
        Second().string() + "\n");
  ASSERT_EQ(exitCode, 0) << err;
  const std::string demo = "\n" + kTitle + " - demo";
  EXPECT_NE(
      out.find(demo + "*\n" + demo + "\n" + demo + "\n" + demo + "*\n\n" + kTitle + " - second\n"),
      std::string::npos)
      << out;
  EXPECT_EQ(Count(err, "[Unsaved Changes] The level 'demo' has changes that are not saved."), 1u)
      << err;
  EXPECT_NE(log.find("\nLevel saved: '" + (dir / "demo/data/demo.grf").string() + "'"),
            std::string::npos)
      << log;
  EXPECT_EQ(ReadFile(dir / "demo/data/demo.grf.bak"), original);

  const std::string scene = "cd '" + dir.string() + "' && " + kInspect + " scene '" +
                            Demo().string() + "' >scene.json 2>/dev/null";
  ASSERT_EQ(std::system(scene.c_str()), 0);
  const std::string json = ReadFile(dir / "scene.json");
  EXPECT_EQ(Count(json, "\"name\":\"Monument\""), 2u);
  // The copy one unit to the camera's right (+x at the player start), the original in place.
  EXPECT_EQ(Count(json, "\"position\":[0,6,2]"), 1u) << json.substr(0, 2000);
  EXPECT_EQ(Count(json, "\"position\":[1,6,2]"), 1u);
}

TEST_F(ViewerEndToEnd, TheRecentLevelsSurviveARestart) {
  Drive("'" + Demo().string() + "'", "key:ctrl+o 'titled: - second'", Second().string() + "\n");
  ASSERT_EQ(exitCode, 0) << err;
  ASSERT_TRUE(fs::exists(Settings()));
  // The second run starts with the demo again, so the second level is entry 2.
  Drive("'" + Demo().string() + "'", kSecondRecentLevel + " 'titled: - second'");
  ASSERT_EQ(exitCode, 0) << err;
  EXPECT_EQ(Count(log, "InitModels (load level)"), 2u) << log;
  EXPECT_NE(log.find("\n\nLoading Level 'second'"), std::string::npos) << log;
  ExpectFinalCamera(kSecondStart, 0, 0);
}

TEST_F(ViewerEndToEnd, BadInputIsReportedAndTheProgramKeepsRunning) {
  // Settings of random bytes, a pictures folder nobody can write to, a damaged level.
  std::string noise;
  unsigned state = 12345;
  for (int i = 0; i < 4096; ++i) {
    state = state * 1103515245 + 12345;
    noise.push_back(static_cast<char>(state >> 24));
  }
  WriteFile(Settings(), noise);
  WriteFile(dir / "config/user-dirs.dirs", "XDG_PICTURES_DIR=\"/proc\"\n");
  for (const char* name : {"bad/bad.grf", "bad/bad-130.pid", "bad/bad-130.swp"})
    WriteFile(dir / name, noise);
  Drive("'" + Demo().string() + "'", "key:F12 key:ctrl+o",
        (dir / "bad/bad-130.swp").string() + "\n");
  // The run went on to its last frame; it ends with 1 because its last level did not load.
  ASSERT_EQ(exitCode, 1) << err;

  EXPECT_EQ(Count(log, "\nWARNING: the viewer's settings file '" + Settings().string() +
                           "' cannot be read (not text); it is ignored."),
            1u)
      << log;
  EXPECT_EQ(ReadFile(Settings()), noise);  // left as it was
  EXPECT_NE(log.find("\n *** Screenshot not saved: '/proc/veldview-demo-"), std::string::npos)
      << log;
  EXPECT_NE(err.find("[ERROR] Could not load GRF file"), std::string::npos) << err;
  EXPECT_NE(log.find("\n *** grf.Load failed ***"), std::string::npos);
  EXPECT_NE(log.find("\n\n    KillGLWindow"), std::string::npos);
}

TEST_F(ViewerEndToEnd, ARecentLevelInADeletedFolderSaysSoAndIsRemoved) {
  const fs::path gone = dir / "gone/gone-130.swp";
  WriteFile(Settings(), "[RecentLevels]\n1=" + gone.string() + "\n");
  Drive("'" + Demo().string() + "'", kSecondRecentLevel);
  ASSERT_EQ(exitCode, 0) << err;
  EXPECT_NE(err.find("[Recent Levels] The level '" + gone.string() + "' cannot be opened"),
            std::string::npos)
      << err;
  EXPECT_EQ(ReadFile(Settings()).find(gone.string()), std::string::npos);
  EXPECT_EQ(Count(log, "InitModels (load level)"), 1u);
}

TEST_F(ViewerEndToEnd, TheWindowComesBackAtItsSizeAndScriptedRunsKeepTheirs) {
  const std::string drive =
      kScripts + "/drive_steps.sh " + kVeldview + " '" + Demo().string() + "'";
  Run(drive + " -- size:640:500 geometry");
  ASSERT_EQ(exitCode, 0) << err;
  ASSERT_NE(out.find("\nsize 640x500\n"), std::string::npos) << out;
  Run(drive + " -- geometry");
  ASSERT_EQ(exitCode, 0) << err;
  EXPECT_NE(out.find("\nsize 640x500\n"), std::string::npos) << out;
  Drive("'" + Demo().string() + "'", "geometry");
  EXPECT_EQ(out.find("\nsize 640x500\n"), std::string::npos) << out;
}

TEST_F(ViewerEndToEnd, SettingsThatCannotBeWrittenAreKeptForTheRunWithOneLogLine) {
  WriteFile(dir / "config/VeldView", "a file where the folder should be");
  Drive("'" + Demo().string() + "'",
        "key:ctrl+o 'titled: - second' key:shift+F1 " + kSecondRecentLevel + " 'titled: - demo'",
        Second().string() + "\n");
  ASSERT_EQ(exitCode, 0) << err;
  EXPECT_EQ(Count(log, "\nWARNING: the viewer's settings file '" + Settings().string() +
                           "' cannot be written; settings last for this run only."),
            1u)
      << log;
  // The recent list still worked for the run: entry 2 was the demo again.
  EXPECT_EQ(Count(log, "InitModels (load level)"), 3u);
  EXPECT_EQ(log.rfind("\n\nLoading Level '"), log.rfind("\n\nLoading Level 'demo'"));
}

TEST_F(ViewerEndToEnd, ScreenshotFormatsByTheirSuffix) {
  Run(kVeldview + " --frames 5 --screenshot shot.jpg '" + Second().string() + "'");
  ASSERT_EQ(exitCode, 0) << err;
  QImage jpeg;
  ASSERT_TRUE(jpeg.load(QString::fromStdString((dir / "shot.jpg").string()), "JPEG"));
  EXPECT_EQ(jpeg.width(), 800);

  // A run that ends before its first frame says so.
  Run(kVeldview + " --frames 5 --screenshot shot.png");
  EXPECT_EQ(exitCode, 1);
  EXPECT_NE(err.find("veldview: no frame was drawn, so no screenshot was written to 'shot.png'"),
            std::string::npos)
      << err;

  // An unknown format is refused before anything runs, without a display.
  fs::remove(dir / "debuglog.txt");
  Run("env -u DISPLAY " + kVeldview + " --screenshot shot.xyz '" + Second().string() + "'");
  EXPECT_EQ(exitCode, 2);
  EXPECT_NE(err.find("veldview: cannot write 'shot.xyz'"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir / "debuglog.txt"));
}

// German writes 1,5 for 1.5: none of the numbers the viewer writes or reads changes with it. The
// demo lies in a folder whose name holds a '-', which is no part of its name.
TEST_F(ViewerEndToEnd, UnderACommaLocaleAndInADashedFolderNumbersAndNamesStay) {
  const fs::path locales = dir / "locales";
  fs::create_directories(locales);
  const std::string localedef =
      "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() + "' 2>&1";
  ASSERT_EQ(std::system(localedef.c_str()), 0) << "needs Debian's locales package";
  fs::rename(dir / "demo", dir / "my-levels");
  WriteFile(Settings(), "[SavedViews]\ndemo\\1=1.5 -2.25 3.125 10.5 -5.5\n");

  Run("env LC_ALL=de_DE.UTF-8 LOCPATH='" + locales.string() + "' READ_CLIPBOARD=" + kReadClipboard +
      " " + kScripts + "/drive_steps.sh " + kVeldview + " --frames 100000000 '" +
      (dir / "my-levels/demo-130.swp").string() +
      "' -- key:F1 key:ctrl+c clipboard key:shift+F2 title");
  ASSERT_EQ(exitCode, 0) << err;

  EXPECT_EQ(err.find("[WARNING]"), std::string::npos) << err;  // no "names don't match" box
  EXPECT_EQ(log.find("don't match"), std::string::npos) << log;
  EXPECT_NE(out.find("\n" + kTitle + " - demo\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nclipboard --camera 1.5,-2.25,3.125,10.5,-5.5\n"), std::string::npos) << out;
  EXPECT_NE(ReadFile(Settings()).find("demo\\2=1.5 -2.25 3.125 10.5 -5.5\n"), std::string::npos)
      << ReadFile(Settings());
  EXPECT_NE(out.find("\ncamera 1.5000,-2.2500,3.1250,10.5000,-5.5000\n"), std::string::npos) << out;
}

// The X server goes away under the running viewer: one log line, exit status 1, no crash in the
// static objects' destructors.
TEST_F(ViewerEndToEnd, LosingTheDisplayEndsTheProgramWithOneAndALogLine) {
  Run(kScripts + "/drive_lost_display.sh " + kVeldview + " '" + Demo().string() + "'");
  ASSERT_EQ(exitCode, 0) << err;
  EXPECT_TRUE(out.ends_with("\nexit 1\n")) << out << err;
  EXPECT_TRUE(log.ends_with("\n *** The connection to the display was lost ***")) << log;
  EXPECT_NE(err.find("veldview: the connection to the display was lost\n"), std::string::npos)
      << err;
}

// File > Open Level… (the menu's first entry) after Options > Terrain > "Freeze Update" and
// Options > Renderer > "Freeze Frustrum", opening the demo again: its ground is drawn as in a run
// of its own, refined and painted, with the frustum of its own view.
TEST_F(ViewerEndToEnd, OpenLevelStartsTheNewLevelWithTheFreezesCleared) {
  Run(kVeldview + " --frames 30 --hide-help --screenshot alone.png '" + Demo().string() + "'");
  ASSERT_EQ(exitCode, 0) << err;
  Drive("--hide-help --screenshot opened.png '" + Demo().string() + "'",
        "key:Escape pointer-free press:alt+o menu:Options press:t menu:Terrain press:Up "
        "press:Return no-menu handled press:alt+o menu:Options press:Down press:Right "
        "menu:Renderer press:f no-menu handled press:alt+f menu:File press:Return no-menu handled",
        Demo().string() + "\n");
  ASSERT_EQ(exitCode, 0) << err;
  EXPECT_EQ(Count(log, "InitModels (load level)"), 2u) << log;
  const QImage alone(QString::fromStdString((dir / "alone.png").string()));
  const QImage opened(QString::fromStdString((dir / "opened.png").string()));
  ASSERT_EQ(alone.size(), QSize(800, 600));
  ASSERT_EQ(opened.size(), alone.size());
  // The ground in front, above the status line.
  int differing = 0;
  for (int y = 380; y < 560; ++y)
    for (int x = 0; x < 800; ++x)
      differing += std::abs(qGray(alone.pixel(x, y)) - qGray(opened.pixel(x, y))) > 8 ? 1 : 0;
  EXPECT_LT(differing, 800 * 180 / 200);
}

}  // namespace

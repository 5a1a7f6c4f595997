// Levels opened from the window, recent levels, dropped files, screenshots, saved views and the
// camera option, driven through the window procedure on the headless platform.
#include <GL/gl.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "app_fixture.h"
#include "camera/camera.h"
#include "demolevel.h"
#include "level/level.h"
#include "render/render.h"
#include "scene/scene.h"

namespace {

namespace fs = std::filesystem;

class ViewerTest : public FolderAppTest {
 protected:
  // Writes a file below the test's folder, making its parent folders, and returns the full path.
  // Binary mode keeps the bytes exact, and the temporary stream closes the file before the path is
  // returned.
  std::string WriteBytes(const std::string& relative, const std::string& bytes) {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative, std::ios::binary) << bytes;
    return (root / relative).string();
  }

  static void Command(int command) { Send(kWmCommand, static_cast<unsigned>(command)); }
  // Holds one modifier around a key press. The release at the end keeps it from counting as held
  // for the keys that follow.
  static void KeyWith(int modifier, int key) {
    Send(kWmKeyDown, static_cast<unsigned>(modifier));
    Key(key);
    Send(kWmKeyUp, static_cast<unsigned>(modifier));
  }
};

TEST_F(ViewerTest, CtrlOLoadsTheChosenLevelAtItsPlayerStartFromFilesBesideTheSwp) {
  const std::string swp = WriteDemo("first");
  // The answer is queued before the key is sent, because the dialog is answered while the key
  // message is being handled.
  platform.fileAnswers.push_back(swp);
  // A pitch other than 0, so that the check for 0 below proves that opening the level set it.
  gCameraPitch = 30;
  KeyWith(kVkControl, 'O');

  ASSERT_EQ(platform.fileRequests.size(), 1u);
  EXPECT_EQ(platform.fileRequests[0].title, "Open Level");
  EXPECT_EQ(platform.fileRequests[0].filterPattern, "*.swp");
  EXPECT_TRUE(platform.boxes.empty());  // no data directory asked for
  EXPECT_TRUE(gLevelLoaded);
  EXPECT_EQ(gLevelName, "demo");
  EXPECT_FALSE(gSceneObjects.empty());
  EXPECT_EQ(gCameraPos, kDemoPlayerStart);
  EXPECT_FLOAT_EQ(gCameraPitch, 0);
  EXPECT_EQ(platform.windowTitle, std::string(kWindowTitle) + " - demo");
  EXPECT_EQ(RecentLevels(), std::vector<std::string>{swp});
  ASSERT_EQ(platform.recentMenu.size(), 1u);
  // The entry is made of its number as the access key, the level name without "-130.swp", and the
  // folder of the SWP file.
  EXPECT_EQ(platform.recentMenu[0], "&1 demo  (" + (root / "first").string() + ")");
  EXPECT_EQ(platform.recentMenuFirstCommand, kCmdRecentLevel);
  EXPECT_FALSE(gKeys[kVkControl]);

  const std::string log = ReadLog();
  const std::string grf = (root / "first/data/demo.grf").string();
  EXPECT_NE(log.find("\nChecking for GRF file: '" + grf + "'... found beside the SWP file."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\nLoading Level 'demo'"), std::string::npos);
}

TEST_F(ViewerTest, OpeningASecondLevelReleasesTheFirst) {
  const std::string first = WriteDemo("first");
  const std::string second = WriteDemo("second");
  ASSERT_TRUE(OpenLevel(first));
  // The selection, the camera position and both freeze switches are set to values that would show
  // if they carried over into the second level.
  gSelected = gSceneObjects.front();
  gCameraPos = Vector3(100, 100, 100);
  Command(kCmdFreezeUpdate);
  Command(kCmdFreezeFrustum);
  ASSERT_TRUE(gFreezeUpdate && gFreezeFrustum);
  ASSERT_TRUE(OpenLevel(second));
  EXPECT_EQ(gSelected, nullptr);
  // The new level starts refined and culled from its own view, the check marks cleared.
  EXPECT_FALSE(gFreezeUpdate);
  EXPECT_FALSE(gFreezeFrustum);
  EXPECT_FALSE(platform.menuChecks[kCmdFreezeUpdate]);
  EXPECT_FALSE(platform.menuChecks[kCmdFreezeFrustum]);
  EXPECT_EQ(gCameraPos, kDemoPlayerStart);
  EXPECT_EQ(gGrfPath, (root / "second/data/demo.grf").string());
  EXPECT_EQ(RecentLevels(), (std::vector<std::string>{second, first}));
  const std::string log = ReadLog();
  // Compares the first KillModels in the log with the last InitModels: the old models have to be
  // released before the new ones are set up.
  const size_t kill = log.find("\n\n    KillModels");
  ASSERT_NE(kill, std::string::npos);
  EXPECT_LT(kill, log.rfind("InitModels (load level)"));
}

// Objects removed with Delete go with their level (the sanitizer build's leak check sees it).
TEST_F(ViewerTest, DeletedObjectsAreFreedWithTheirLevel) {
  const std::string swp = WriteDemo("first");
  ASSERT_TRUE(OpenLevel(swp));
  const size_t objects = gSceneObjects.size();
  for (int i = 0; i < 3; ++i) {
    // The list shrinks with each Delete, so index 2 is read from a list already two shorter. The
    // demo level must have at least five placed objects for this loop.
    gSelected = gSceneObjects[static_cast<size_t>(i)];
    Key(kVkDelete);
  }
  // The fourth deletion takes an object of a terrain layer. It is not in gSceneObjects, which is
  // why that list loses three while gRemovedObjects holds four.
  gSelected = gTerrainLayers.begin()->second.front();
  Key(kVkDelete);
  EXPECT_EQ(gSceneObjects.size(), objects - 3);
  EXPECT_EQ(gRemovedObjects.size(), 4u);
  ASSERT_TRUE(OpenLevel(swp));
  EXPECT_TRUE(gRemovedObjects.empty());
  EXPECT_EQ(gSceneObjects.size(), objects);
}

TEST_F(ViewerTest, ACancelledChoiceKeepsTheOpenLevel) {
  // A cancelled opening must leave the level whole, so the object count is kept here for
  // comparison after both attempts.
  const std::string swp = WriteDemo("first");
  ASSERT_TRUE(OpenLevel(swp));
  const size_t objects = gSceneObjects.size();
  Command(kCmdOpenLevel);  // the dialog is cancelled
  EXPECT_EQ(gSceneObjects.size(), objects);
  // A level whose GRF cannot be found and whose GRF dialog is cancelled changes nothing either.
  WriteBytes("lonely/lonely-130.swp", "x");
  // Only the SWP file exists in this folder, so the search for its GRF ends at a dialog. No answer
  // is queued for it, which cancels the opening.
  EXPECT_FALSE(OpenLevel((root / "lonely/lonely-130.swp").string()));
  EXPECT_EQ(gSceneObjects.size(), objects);
  EXPECT_EQ(gLevelName, "demo");
  EXPECT_EQ(gSwpPath, swp);
  EXPECT_EQ(StatusLine(), "Opening cancelled: " + (root / "lonely/lonely-130.swp").string());
}

TEST_F(ViewerTest, ADamagedLevelLeavesAnEmptyWorldAndTheNextOneOpens) {
  const std::string good = WriteDemo("good");
  ASSERT_TRUE(OpenLevel(good));
  std::string noise;
  // A fixed formula gives the same noise in every run: the first bytes are 13 and 252, since 7919
  // + 13 = 7932 and 7932 & 0xFF = 252.
  for (int i = 0; i < 5000; ++i) noise.push_back(static_cast<char>((i * 7919 + 13) & 0xFF));
  WriteBytes("bad/bad.grf", noise);
  // With all three files present the search beside the SWP succeeds, so the failure comes from the
  // contents and not from a missing file.
  WriteBytes("bad/bad-130.pid", noise);
  const std::string bad = WriteBytes("bad/bad-130.swp", noise);
  platform.fileAnswers.push_back(bad);
  Command(kCmdOpenLevel);

  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].title, "ERROR");
  // The specified text, then the file and the reason.
  EXPECT_EQ(platform.boxes[0].text.substr(0, platform.boxes[0].text.find('\n')),
            "Could not load GRF file");
  EXPECT_NE(platform.boxes[0].text.find("bad.grf': not a GRF archive"), std::string::npos);
  // Unlike a cancelled opening, a failed load does not keep the earlier level: it has already been
  // released by the time the GRF is rejected.
  EXPECT_FALSE(gLevelLoaded);
  EXPECT_TRUE(gSceneObjects.empty());
  EXPECT_TRUE(gTerrainLayers.empty());
  EXPECT_TRUE(pid.records.empty());               // View > Textures lists nothing of the good level
  EXPECT_EQ(platform.windowTitle, kWindowTitle);  // nor does the title name a level
  EXPECT_EQ(RecentLevels(), std::vector<std::string>{good});  // only levels that loaded
  EXPECT_NE(StatusLine().find("Could not load " + bad), std::string::npos);

  EXPECT_TRUE(OpenLevel(good));
  EXPECT_FALSE(gSceneObjects.empty());
}

TEST_F(ViewerTest, RecentLevelsKeepTheEightNewestOnceEach) {
  // Ten entries go in and l9 to l2 remain. Adding l5 again then moves it to the front without a
  // second copy, so l2 keeps the last place.
  for (int i = 0; i < 10; ++i) AddRecentLevel("/levels/l" + std::to_string(i) + "-130.swp");
  AddRecentLevel("/levels/l5-130.swp");
  const std::vector<std::string> expected = {
      "/levels/l5-130.swp", "/levels/l9-130.swp", "/levels/l8-130.swp", "/levels/l7-130.swp",
      "/levels/l6-130.swp", "/levels/l4-130.swp", "/levels/l3-130.swp", "/levels/l2-130.swp"};
  EXPECT_EQ(RecentLevels(), expected);
  EXPECT_EQ(platform.recentMenu.size(), 8u);
  EXPECT_EQ(platform.recentMenu[7], "&8 l2  (/levels)");
  // A '&' in a folder is shown as such.
  AddRecentLevel("/a&b/x-130.swp");
  // A single '&' in a menu text marks the access key, so a literal one has to be doubled.
  EXPECT_EQ(platform.recentMenu[0], "&1 x  (/a&&b)");
}

TEST_F(ViewerTest, ARecentLevelWhoseFileIsGoneSaysSoAndIsRemoved) {
  const std::string swp = WriteDemo("kept");
  const std::string gone = WriteDemo("gone");
  AddRecentLevel(swp);
  // Added last, so it is entry 0, the one kCmdRecentLevel opens.
  AddRecentLevel(gone);
  fs::remove_all(root / "gone");
  Command(kCmdRecentLevel);  // the newest: gone

  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].title, "Recent Levels");
  EXPECT_NE(platform.boxes[0].text.find("'" + gone + "'"), std::string::npos);
  EXPECT_EQ(RecentLevels(), std::vector<std::string>{swp});
  EXPECT_EQ(platform.recentMenu.size(), 1u);
  EXPECT_NE(ReadLog().find("\n *** Recent level '" + gone + "' not found ***"), std::string::npos);
  EXPECT_TRUE(gSceneObjects.empty());

  // The same command number now means the other level, because removing the missing one moved the
  // rest up.
  Command(kCmdRecentLevel);  // now the kept one
  EXPECT_TRUE(gLevelLoaded);
  // One entry is left, so position 5 is past the end of the list. The unchanged box count shows
  // that the command is ignored quietly.
  Command(kCmdRecentLevel + 5);  // no such entry
  EXPECT_EQ(platform.boxes.size(), 1u);
}

TEST_F(ViewerTest, ADroppedSwpFileOpensAndOtherFilesAreRefused) {
  const std::string swp = WriteDemo("dropped");
  // This file exists and belongs to a level, but it is not the SWP file, so it is refused with a
  // status line and nothing is loaded.
  platform.droppedFiles.push_back((root / "dropped/data/demo.grf").string());
  Send(kWmDropFiles);
  EXPECT_FALSE(gLevelLoaded);
  EXPECT_NE(StatusLine().find("Not a level"), std::string::npos);
  platform.droppedFiles.push_back(swp);
  Send(kWmDropFiles);
  EXPECT_TRUE(gLevelLoaded);
  EXPECT_EQ(gSwpPath, swp);
}

TEST_F(ViewerTest, SavedViewsComeBackPerLevelAndAcrossSettings) {
  // Views are stored under the level's name, so setting the name is enough and no level has to be
  // opened.
  gLevelName = "alpha";
  gCameraPos = Vector3(1.5f, -2.25f, 30);
  gCameraYaw = 45;
  gCameraPitch = -12.5f;
  // Keys and commands count from 0 and views from 1: offset 2 is F3 and view 3.
  KeyWith(kVkShift, kVkF1 + 2);  // Shift+F3
  EXPECT_EQ(StatusLine(), "View 3 saved (F3 goes back to it)");
  // The stored text is x, y, z, yaw and pitch, separated by spaces.
  EXPECT_EQ(platform.settings["SavedViews/alpha/3"], "1.5 -2.25 30 45 -12.5");

  gCameraPos = Vector3(0, 0, 0);
  gCameraYaw = gCameraPitch = 0;
  Key(kVkF1 + 4);  // F5: not saved
  EXPECT_EQ(gCameraPos, Vector3(0, 0, 0));
  EXPECT_EQ(StatusLine(), "View 5 is not saved (Shift+F5 saves it)");
  KeyWith(kVkMenu, kVkF1 + 2);  // Alt+F3 is not a view key
  EXPECT_EQ(gCameraPos, Vector3(0, 0, 0));
  Key(kVkF1 + 2);
  EXPECT_EQ(gCameraPos, Vector3(1.5f, -2.25f, 30));
  EXPECT_FLOAT_EQ(gCameraYaw, 45);
  EXPECT_FLOAT_EQ(gCameraPitch, -12.5f);

  // The lookup ignores case, so "ALPHA" finds the view that was stored under "alpha".
  gLevelName = "ALPHA";  // the same level in capitals
  gCameraPos = Vector3();
  Command(kCmdRecallView + 2);
  EXPECT_EQ(gCameraPos, Vector3(1.5f, -2.25f, 30));
  gLevelName = "beta";
  // View 3 exists for "alpha" but not for "beta", so nothing is recalled.
  EXPECT_FALSE(RecallView(3));

  // Damaged values in the settings are not saved views; the pitch is kept in range.
  platform.settings["SavedViews/beta/1"] = "1 2 three 4 5";
  // Six numbers where five belong: the extra one makes the whole entry invalid instead of being
  // dropped.
  platform.settings["SavedViews/beta/2"] = "1 2 3 4 5 6";
  // Five valid numbers with a pitch out of range: the view is accepted, and 500 is cut to
  // kMaxPitch.
  platform.settings["SavedViews/beta/4"] = "1 2 3 4 500";
  EXPECT_FALSE(RecallView(1));
  EXPECT_FALSE(RecallView(2));
  EXPECT_TRUE(RecallView(4));
  EXPECT_FLOAT_EQ(gCameraPitch, kMaxPitch);
  EXPECT_FALSE(SaveView(0));
  EXPECT_FALSE(RecallView(10));
}

TEST_F(ViewerTest, CopyCameraGivesAnOptionThatReadsBackAsTheView) {
  gCameraPos = Vector3(1.5f, -2, 30.125f);
  // 45.3 has no exact binary form. The text has to be precise enough to give back the same float,
  // which is why the checks below use EXPECT_EQ and not EXPECT_FLOAT_EQ.
  gCameraYaw = 45.3f;
  gCameraPitch = 10;
  KeyWith(kVkControl, 'C');
  EXPECT_EQ(platform.clipboard, "--camera 1.5,-2,30.125,45.3,10");
  EXPECT_EQ(StatusLine(), "Copied: --camera 1.5,-2,30.125,45.3,10");

  // "--camera " is 9 characters long, so the pointer starts at the value. It points into the
  // clipboard string, which must not change before the parsing is done.
  const char* argv[] = {"veldview", "--camera", platform.clipboard.c_str() + 9};
  RunOptions options;
  std::string error;
  ASSERT_TRUE(ParseCommandLine(3, argv, options, error)) << error;
  EXPECT_EQ(options.cameraPos, gCameraPos);
  EXPECT_EQ(options.cameraYaw, gCameraYaw);
  EXPECT_EQ(options.cameraPitch, gCameraPitch);
}

TEST_F(ViewerTest, F12WritesTheNextFrameIntoThePicturesFolder) {
  platform.picturesFolder = (root / "home/Pictures").string();
  // The folder has to exist, as a missing one sends the picture to the current folder.
  fs::create_directories(platform.picturesFolder);
  gLevelName = "demo";
  Key(kVkF12);
  // The key only counts a request. The picture is taken when a frame is drawn, so no image exists
  // until the loop has run.
  EXPECT_EQ(gScreenshotsPending, 1);
  EXPECT_TRUE(platform.savedImages.empty());
  // Makes the main loop return after one frame.
  gRunOptions.frames = 1;
  RunMainLoop();
  ASSERT_EQ(platform.savedImages.size(), 1u);
  const HeadlessPlatform::SavedImage& image = platform.savedImages[0];
  EXPECT_EQ(image.width, 800);
  EXPECT_EQ(image.height, 600);
  const std::string name = fs::path(image.path).filename().string();
  EXPECT_EQ(fs::path(image.path).parent_path(), fs::path(platform.picturesFolder));
  EXPECT_EQ(name.rfind("veldview-demo-", 0), 0u) << name;
  // Compares the length with a sample name instead of the text, because the date and time in the
  // name depend on when the test runs.
  EXPECT_EQ(name.size(), std::string("veldview-demo-20260101-120000.png").size()) << name;
  EXPECT_EQ(StatusLine(), "Screenshot saved: " + image.path);
  EXPECT_NE(ReadLog().find("\nScreenshot saved: '" + image.path + "'"), std::string::npos);
  EXPECT_EQ(gScreenshotsPending, 0);
}

TEST_F(ViewerTest, EveryF12BeforeAFrameSavesAPictureOfItsOwn) {
  platform.picturesFolder = root.string();
  Key(kVkF12);
  Key(kVkF12);
  Key(kVkF12);
  gRunOptions.frames = 1;
  RunMainLoop();
  // One frame serves all three requests, so they are counted and not merged into a single flag.
  EXPECT_EQ(platform.savedImages.size(), 3u);
  EXPECT_EQ(gScreenshotsPending, 0);
}

TEST_F(ViewerTest, ScreenshotsFallBackToTheCurrentFolderAndReportFailures) {
  platform.picturesFolder = (root / "no-such-folder").string();
  gLevelName = "demo";
  // Called directly, SaveScreenshot saves at once, with no frame or pending count involved.
  ASSERT_TRUE(SaveScreenshot());
  EXPECT_EQ(fs::path(platform.savedImages.back().path).parent_path(), fs::current_path());

  // Scripts a failure of the platform's SaveImage call, to reach the path that reports the reason.
  platform.failingCalls.push_back("SaveImage");
  EXPECT_FALSE(SaveScreenshot());
  EXPECT_EQ(StatusLine().rfind("Screenshot not saved: ", 0), 0u) << StatusLine();
  EXPECT_NE(StatusLine().find("Permission denied"), std::string::npos);
  EXPECT_NE(ReadLog().find("\n *** Screenshot not saved: '"), std::string::npos);
}

TEST_F(ViewerTest, TheStatusLineShowsAtTheBottomLeftOfTheView) {
  // This test reads back real pixels, so it needs a GL window, closed again at its end.
  ASSERT_TRUE(CreateGLWindow("test", 800, 600, 16, false));
  // Counts the nearly black pixels in a strip 300 wide and 20 high at the lower left. OpenGL
  // counts rows from the bottom, so y = 5 starts just above the lower edge.
  auto blackPixels = [] {
    std::vector<GLubyte> rgba(300 * 20 * 4);
    // Reads the back buffer, where the frame has just been drawn.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 5, 300, 20, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int count = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
      count += rgba[i] < 64 && rgba[i + 1] < 64 && rgba[i + 2] < 64 ? 1 : 0;
    return count;
  };
  RenderFrame();
  // The strip has no dark pixels without a message, so those counted after ShowStatus come from
  // its text.
  EXPECT_EQ(blackPixels(), 0);
  ShowStatus("Screenshot saved: /home/me/Pictures/veldview-demo-20260101-120000.png");
  RenderFrame();
  // The strip holds 300 * 20 = 6000 pixels. A low bound shows that text is there without depending
  // on the exact glyphs.
  EXPECT_GT(blackPixels(), 500);
  KillGLWindow();
}

TEST(ScreenshotName, LevelAndLocalTime) {
  const char* saved = getenv("TZ");
  // Copied into a string because the pointer from getenv may no longer be valid once setenv has
  // changed the variable.
  const std::string previous = saved ? saved : "";
  setenv("TZ", "UTC", 1);
  // Makes the C library read TZ again, so that local time is UTC and the expected names do not
  // depend on the machine.
  tzset();
  // 1767268800 seconds after the start of 1970 is 2026-01-01 12:00:00 UTC.
  EXPECT_EQ(ScreenshotFileName("demo", 1767268800), "veldview-demo-20260101-120000.png");
  // With no level name the word "level" takes its place, and time 0 gives the first second of
  // 1970.
  EXPECT_EQ(ScreenshotFileName("", 0), "veldview-level-19700101-000000.png");
  // A variable that was not set is removed again, because an empty TZ is not the same as none.
  if (saved) {
    setenv("TZ", previous.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace

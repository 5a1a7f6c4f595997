/*
 * Runs CreateGLWindow, InitGL and KillGLWindow against the fixture's platform object, which
 * records message boxes and window calls and fails the calls named in failingCalls. A test sets
 * failingCalls and boxAnswers before the call that should meet them, then reads back the boxes,
 * the recorded calls, the log and globals such as g_hWnd. A test whose window opens, or that calls
 * InitGL directly, ends with KillGLWindow, so the globals are torn down before the next test.
 */
#include <GL/gl.h>

#include <algorithm>

#include "app_fixture.h"
#include "camera/camera.h"
#include "render/render.h"
#include "terrain/terrain.h"

namespace {

using WindowTest = AppTest;

TEST_F(WindowTest, StartUpAndShutDownLogTheirBannersInOrder) {
  // Cleared first, so that finding it true after creation proves start-up set it rather than an
  // earlier value surviving.
  gTerrainEnabled = false;
  ASSERT_TRUE(CreateGLWindow("Veldmoor Level Viewer (VeldView v0.0)", 800, 600, 16, false));
  EXPECT_TRUE(platform.windowVisible);
  EXPECT_TRUE(gTerrainEnabled);  // the extension check found the off-screen buffer's extensions
  EXPECT_NE(gModelFrustum, nullptr);
  EXPECT_NE(gTerrainFrustum, nullptr);
  KillGLWindow();
  EXPECT_EQ(gModelFrustum, nullptr);
  // No level is located in this test, so the level load reports the missing archive.
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_TRUE(platform.boxes[0].text.starts_with("Could not load GRF file\n"))
      << platform.boxes[0].text;
  const std::string log = ReadLog();
  const char* expected[] = {"\n\n    CreateGLWindow\n    ==============\n",
                            "\n\n    InitGL\n    =====\n",
                            "\nGL_AutoGenMipmaps: true",
                            "\n\n    InitModels (load level)\n    ==========",
                            "\n\n    KillGLWindow\n    ============\n",
                            "\n\n    KillModels"};
  size_t at = 0;
  for (const char* line : expected) {
    size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\nin\n" << log;
    // Searching on from just past the last match enforces the order: a banner logged too early is
    // not found, while other log text may lie between two banners.
    at = found + 1;
  }
  EXPECT_TRUE(gAutoGenMipmaps);
}

TEST_F(WindowTest, PendingGLErrorMakesTheMipmapTestReportFalse) {
  // OpenGL keeps an error until glGetError fetches it, so InitGL meets one that it did not cause.
  glEnable(0xFFFF);  // leaves GL_INVALID_ENUM pending
  InitGL();
  EXPECT_FALSE(gAutoGenMipmaps);
  EXPECT_NE(ReadLog().find("\nGL_AutoGenMipmaps: false"), std::string::npos);
  KillGLWindow();
}

TEST_F(WindowTest, EveryCreationFailureShowsItsErrorBoxAfterTearingDown) {
  struct Case {
    const char* failingCall;
    const char* text;
  } cases[] = {{"RegisterWindowClass", "Failed To Register The Window Class."},
               {"CreateMainWindow", "Window Creation Error."},
               {"GetDeviceContext", "Can't Create A GL Device Context."},
               {"ChoosePixelFormat", "Can't Find A Suitable PixelFormat."},
               {"SetPixelFormat", "Can't Set The PixelFormat."},
               {"CreateGLContext", "Can't Create A GL Rendering Context."},
               {"MakeCurrent", "Can't Activate The GL Rendering Context."}};
  for (const Case& c : cases) {
    // The assignment replaces the previous case's failure, so one call fails at a time. The
    // recorded boxes and calls need clearing because platform lasts through the loop.
    platform.failingCalls = {c.failingCall};
    platform.boxes.clear();
    platform.windowCalls.clear();
    EXPECT_FALSE(CreateGLWindow("t", 800, 600, 16, false)) << c.failingCall;
    ASSERT_EQ(platform.boxes.size(), 1u) << c.failingCall;
    EXPECT_EQ(platform.boxes[0].text, c.text);
    EXPECT_EQ(platform.boxes[0].title, "ERROR");
    EXPECT_EQ(platform.boxes[0].style, kBoxOk | kBoxIconExclamation);
    EXPECT_FALSE(platform.windowVisible);
    EXPECT_EQ(g_hWnd, nullptr);
    // When registration itself fails there is no class to unregister, so the count must be 0. From
    // CreateMainWindow on the class exists and must be unregistered once.
    const bool tornDown = std::string(c.failingCall) != "RegisterWindowClass";
    EXPECT_EQ(std::count(platform.windowCalls.begin(), platform.windowCalls.end(),
                         "UnregisterWindowClass"),
              tornDown ? 1 : 0)
        << c.failingCall;
  }
}

TEST_F(WindowTest, FullscreenRefusedAndDeclinedEndsWithoutAWindow) {
  platform.failingCalls = {"ChangeDisplayMode"};
  // Answering No to the windowed-mode question leads to a second box, the closing notice, and
  // window creation is never reached.
  platform.boxAnswers = {kIdNo};
  EXPECT_FALSE(CreateGLWindow("t", 800, 600, 16, true));
  ASSERT_EQ(platform.boxes.size(), 2u);
  EXPECT_EQ(platform.boxes[0].title, "Tavi GL");
  EXPECT_EQ(platform.boxes[0].style, kBoxYesNo | kBoxIconExclamation);
  EXPECT_EQ(platform.boxes[1].text, "Program Will Now Close.");
  EXPECT_EQ(platform.boxes[1].style, kBoxOk | kBoxIconStop);
  EXPECT_EQ(
      std::count(platform.windowCalls.begin(), platform.windowCalls.end(), "CreateMainWindow"), 0);
}

TEST_F(WindowTest, FullscreenRefusedAndAcceptedOpensWindowed) {
  platform.failingCalls = {"ChangeDisplayMode"};
  platform.boxAnswers = {kIdYes};
  EXPECT_TRUE(CreateGLWindow("t", 800, 600, 16, true));
  EXPECT_FALSE(gFullscreen);
  KillGLWindow();
  // The display mode was never changed, so shutdown has nothing to restore. This relies on
  // gFullscreen having been dropped when windowed mode was accepted.
  EXPECT_EQ(
      std::count(platform.windowCalls.begin(), platform.windowCalls.end(), "RestoreDisplayMode"),
      0);
}

TEST_F(WindowTest, ShutdownFailuresAreReportedAndSkipped) {
  ASSERT_TRUE(CreateGLWindow("t", 800, 600, 16, false));
  platform.boxes.clear();  // the level load's, as no level is located here
  // Set only after creation, so that start-up succeeds and just the shutdown calls fail.
  platform.failingCalls = {"DeleteGLContext", "DestroyMainWindow"};
  KillGLWindow();
  ASSERT_EQ(platform.boxes.size(), 2u);
  EXPECT_EQ(platform.boxes[0].text, "Release Rendering Context Failed.");
  EXPECT_EQ(platform.boxes[1].text, "Could Not Release g_hWnd.");
  for (const auto& box : platform.boxes) {
    EXPECT_EQ(box.title, "SHUTDOWN ERROR");
    EXPECT_EQ(box.style, kBoxOk | kBoxIconInformation);
  }
  // Both failures are reported without ending the shutdown: the class is still unregistered last,
  // and g_hWnd is cleared although destroying the window failed.
  EXPECT_EQ(platform.windowCalls.back(), "UnregisterWindowClass");
  EXPECT_EQ(g_hWnd, nullptr);
}

}  // namespace

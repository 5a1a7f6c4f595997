#include <GL/gl.h>

#include <chrono>
#include <thread>

#include "app_fixture.h"
#include "camera/camera.h"
#include "core/core.h"
#include "render/render.h"

namespace {

using MovementTest = AppTest;

TEST_F(MovementTest, NoKeyNoMovement) {
  for (float frameTime : {0.0f, 0.016f, 0.5f}) {
    gFrameTime = frameTime;
    MoveCameraByKeys();
  }
  EXPECT_EQ(gCameraPos, Vector3(9, -3, 5));
}

TEST_F(MovementTest, StepIsSpeedTimesFrameTimeButAtLeastATenthOfASecond) {
  struct Case {
    float frameTime;
    float expectedStep;
  } cases[] = {{0.0f, 0.33f}, {0.016f, 0.33f}, {0.1f, 0.33f}, {0.2f, 0.66f}};
  gKeys['W'] = true;
  for (const Case& c : cases) {
    gCameraPos = Vector3(9, -3, 5);
    gFrameTime = c.frameTime;
    MoveCameraByKeys();
    EXPECT_NEAR(gCameraPos.y, -3 + c.expectedStep, 1e-5) << c.frameTime;
    EXPECT_FLOAT_EQ(gCameraPos.x, 9);
    EXPECT_FLOAT_EQ(gCameraPos.z, 5);
  }
}

TEST_F(MovementTest, KeysMoveAlongTheCameraAxes) {
  struct Case {
    int key;
    Vector3 expected;  // after one 0.1 s step at speed 10 and yaw 90 (forward +x, right -y)
  } cases[] = {{'W', {1, 0, 0}},     {'S', {-1, 0, 0}},     {'X', {-1, 0, 0}}, {'A', {0, 0.6f, 0}},
               {'D', {0, -0.6f, 0}}, {kVkSpace, {0, 0, 1}}, {'Q', {0, 0, 1}},  {'Z', {0, 0, -1}}};
  gCameraYaw = 90;
  gFrameTime = 0.1f;
  for (const Case& c : cases) {
    gCameraPos = Vector3(0, 0, 0);
    gMoveSpeed = 10;
    gKeys[c.key] = true;
    MoveCameraByKeys();
    gKeys[c.key] = false;
    EXPECT_NEAR(gCameraPos.x, c.expected.x, 1e-5) << c.key;
    EXPECT_NEAR(gCameraPos.y, c.expected.y, 1e-5) << c.key;
    EXPECT_NEAR(gCameraPos.z, c.expected.z, 1e-5) << c.key;
  }
}

TEST_F(MovementTest, SpeedKeysLastOneWins) {
  gKeys['1'] = true;
  MoveCameraByKeys();
  EXPECT_FLOAT_EQ(gMoveSpeed, 0.33f);
  gKeys['6'] = true;
  MoveCameraByKeys();
  EXPECT_FLOAT_EQ(gMoveSpeed, 200.0f);
  gKeys['1'] = gKeys['6'] = false;
  gKeys['4'] = true;
  MoveCameraByKeys();
  EXPECT_FLOAT_EQ(gMoveSpeed, 10.0f);
  EXPECT_EQ(gCameraPos, Vector3(9, -3, 5));
}

// Messages are handled in batches between frames: a key pressed and released within one batch
// still acts once at the next frame, and only then.
TEST_F(MovementTest, AKeyPressedAndReleasedBetweenFramesActsOnceAtTheNextFrame) {
  gFrameTime = 0.1f;
  for (int key : {'W', '5'}) {
    MainWndProc(g_hWnd, kWmKeyDown, static_cast<unsigned>(key), 0);
    MainWndProc(g_hWnd, kWmKeyUp, static_cast<unsigned>(key), 0);
  }
  MoveCameraByKeys();
  EXPECT_FLOAT_EQ(gMoveSpeed, 33.0f);
  EXPECT_NEAR(gCameraPos.y, -3 + 0.33f, 1e-5);  // at the speed of before the frame
  MoveCameraByKeys();
  EXPECT_NEAR(gCameraPos.y, -3 + 0.33f, 1e-5);
  gMoveSpeed = 3.3f;
  // With Ctrl the letter belongs to a shortcut.
  MainWndProc(g_hWnd, kWmKeyDown, kVkControl, 0);
  MainWndProc(g_hWnd, kWmKeyDown, 'W', 0);
  MainWndProc(g_hWnd, kWmKeyUp, 'W', 0);
  MainWndProc(g_hWnd, kWmKeyUp, kVkControl, 0);
  MoveCameraByKeys();
  EXPECT_NEAR(gCameraPos.y, -3 + 0.33f, 1e-5);
}

// A status line shown while no frame is drawn (a level being built) is there for its seconds once
// the frames come.
TEST_F(MovementTest, TheStatusLineLastsFromTheFirstFrameThatDrawsIt) {
  ShowStatus("Reloaded");
  std::this_thread::sleep_for(std::chrono::milliseconds(3100));
  EXPECT_EQ(StatusLine(), "Reloaded");
  DrawStatusLine();
  EXPECT_EQ(StatusLine(), "Reloaded");
}

// The program on the headless platform: a window whose GL context is the test's.
class ProgramTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(CreateGLWindow("test", 800, 600, 16, false));
  }
  void TearDown() override {
    KillGLWindow();
    AppTest::TearDown();
  }
  static void Pixel(int x, int y, GLubyte (&rgba)[4]) {
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  }
  static int Grey(int x, int y) {
    GLubyte rgba[4];
    Pixel(x, y, rgba);
    return rgba[0] == rgba[1] && rgba[1] == rgba[2] ? rgba[0] : -1;
  }
  // Black pixels in the rectangle [x0, x1) x [y0, y1).
  static int BlackPixels(int x0, int y0, int x1, int y1) {
    std::vector<GLubyte> rgba(static_cast<size_t>((x1 - x0) * (y1 - y0)) * 4);
    glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int count = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
      if (rgba[i] < 64 && rgba[i + 1] < 64 && rgba[i + 2] < 64) ++count;
    return count;
  }
};

TEST_F(ProgramTest, FirstFrameShowsWhiteViewHelpPanelAndReadOuts) {
  ASSERT_TRUE(RenderFrame());
  EXPECT_EQ(Grey(5, 5), 255);
  EXPECT_EQ(Grey(39, 300), 255);
  EXPECT_EQ(Grey(760, 300), 255);
  // 0.4 grey at 70 % over white.
  for (auto [x, y] : {std::pair{40, 40}, {759, 559}, {400, 300}, {40, 550}}) {
    EXPECT_NEAR(Grey(x, y), 148, 2) << x << "," << y;
  }
  EXPECT_EQ(Grey(400, 560), 255);
  EXPECT_EQ(Grey(400, 39), 255);
  EXPECT_GT(BlackPixels(10, 576, 200, 592), 20);   // "Location: ..."
  EXPECT_GT(BlackPixels(10, 560, 200, 576), 20);   // "Facing: ..."
  EXPECT_GT(BlackPixels(750, 580, 800, 596), 10);  // fps
  EXPECT_EQ(BlackPixels(10, 400, 40, 500), 0);
  EXPECT_GE(gStartTime, 0.0);
  EXPECT_EQ(gFrameTime, 0.0f);  // the first frame measures no time
}

TEST_F(ProgramTest, HelpPanelHidesItselfAfterSixSeconds) {
  RenderFrame();
  UpdateHelpTimeout(6.0);
  EXPECT_TRUE(gShowHelp);
  UpdateHelpTimeout(6.01);
  RenderFrame();
  EXPECT_FALSE(gShowHelp);
  EXPECT_FALSE(gHelpTimeout);
  EXPECT_EQ(Grey(400, 300), 255);
}

TEST_F(ProgramTest, HelpPanelPressedOnStaysUntilPressedAgain) {
  RenderFrame();
  Key('H');
  Key('H');
  UpdateHelpTimeout(7);
  RenderFrame();
  EXPECT_TRUE(gShowHelp);
  EXPECT_NEAR(Grey(400, 300), 148, 2);
}

TEST_F(ProgramTest, FpsReadOutMovesFourPercentTowardsTheFrameTime) {
  RenderFrame();
  EXPECT_NEAR(gHudFrameTime, 0.096, 1e-9);  // first frame: delta 0
}

TEST_F(ProgramTest, FrozenFrustumKeepsThePlanesOfTheLastUnfrozenFrame) {
  RenderFrame();
  const Vector3 rear = gModelFrustum->planes[Frustum::kRear].normal;
  Send(kWmCommand, kCmdFreezeFrustum);
  gCameraYaw = 90;
  RenderFrame();
  EXPECT_EQ(gModelFrustum->planes[Frustum::kRear].normal, rear);
  Send(kWmCommand, kCmdFreezeFrustum);
  RenderFrame();
  EXPECT_NEAR(gModelFrustum->planes[Frustum::kRear].normal.x, -1, 1e-5);
}

TEST_F(ProgramTest, LoopEndsOnTheQuitRequestWithItsExitCode) {
  ThePlatform().PostQuitMessage(3);
  EXPECT_EQ(RunMainLoop(), 3);
  EXPECT_EQ(platform.swapCount, 0);
}

TEST_F(ProgramTest, MinimisedLoopPresentsAndMovesWithoutDrawing) {
  gRunOptions.frames = 3;
  gKeys['W'] = true;
  platform.messages.push_back(WindowMessage{g_hWnd, kWmActivate, MakeWParam(kWaInactive, 1), 0});
  EXPECT_EQ(RunMainLoop(), 0);
  EXPECT_FALSE(gActive);
  EXPECT_EQ(platform.swapCount, 3);
  EXPECT_LT(gStartTime, 0);                        // no frame drawn
  EXPECT_NEAR(gCameraPos.y, -3 + 3 * 3.3f, 1e-4);  // gFrameTime 1.0 until a frame is drawn
}

// Alt+F4's key messages close the window: the loop ends with 0 before the next frame.
TEST_F(ProgramTest, AltF4EndsTheLoop) {
  QueueKeyDown(kVkMenu);
  QueueKeyDown(kVkF4);
  platform.keysDown = {kVkF4, kVkMenu};
  EXPECT_EQ(RunMainLoop(), 0);
  EXPECT_EQ(platform.swapCount, 0);
}

TEST_F(ProgramTest, ScreenshotKeepsTheLastFrame) {
  gRunOptions.frames = 2;
  gRunOptions.screenshotPath = "unused.png";
  RunMainLoop();
  ASSERT_EQ(gLastFrame.rgba.size(), 800u * 600u * 4u);
  EXPECT_EQ(gLastFrame.rgba[0], 255);  // bottom-left: white
  const size_t centre = (300u * 800u + 400u) * 4u;
  EXPECT_NEAR(gLastFrame.rgba[centre], 148, 2);
}

// The main loop's pacing on a fake clock: a frame takes drawSeconds, a wait oversleeps by
// lateSeconds. Returns the frames started within the first second.
int FramesInASecond(double refreshRate, double drawSeconds, double lateSeconds) {
  FramePacer pacer(refreshRate);
  double now = 0;
  int frames = 0;
  while (now < 1 - 1e-9) {
    if (const double wait = pacer.Wait(now); wait > 0) {
      now += wait + lateSeconds;
      continue;
    }
    pacer.FrameStarted(now);
    ++frames;
    now += drawSeconds;
  }
  return frames;
}

using PacingTest = AppTest;

TEST_F(PacingTest, FramesStartNoFasterThanTheScreenRefreshesAndKeepItsRate) {
  struct Case {
    double refreshRate, drawSeconds, lateSeconds;
    int frames;
  } cases[] = {
      {50, 0.001, 0, 50},       // a fast frame waits for the next refresh
      {50, 0.001, 0.0005, 50},  // waking a little late does not lower the rate
      {50, 0.0, 0, 50},         // a frame that takes no time
      {144, 0.002, 0, 144},     // a faster screen
      {0, 0.001, 0, 60},        // unknown: 60
      {-1, 0.001, 0, 60},       // nonsense: 60
      {50, 0.030, 0, 34},       // a frame slower than the refresh is not held back
      {50, 0.025, 0.001, 40},   // slow and late
  };
  for (const Case& c : cases) {
    platform.refreshRate = c.refreshRate;
    EXPECT_EQ(FramesInASecond(ThePlatform().RefreshRate(), c.drawSeconds, c.lateSeconds), c.frames)
        << c.refreshRate << " Hz, " << c.drawSeconds << " s per frame";
  }
}

TEST_F(PacingTest, TheFirstFrameStartsAtOnceAndALateFrameDoesNotCauseABurst) {
  FramePacer pacer(50);
  EXPECT_EQ(pacer.Wait(3), 0);
  pacer.FrameStarted(3);
  EXPECT_NEAR(pacer.Wait(3.005), 0.015, 1e-9);
  // Half a second without a frame (a modal box): the next frames keep their distance.
  pacer.FrameStarted(3.5);
  EXPECT_NEAR(pacer.Wait(3.5), 0.02, 1e-9);
  EXPECT_NEAR(pacer.Wait(3.51), 0.01, 1e-9);
}

}  // namespace

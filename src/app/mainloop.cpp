#include <GL/gl.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <thread>

#include "app/app.h"
#include "camera/camera.h"
#include "core/core.h"
#include "edit/edit.h"
#include "glsupport/glsupport.h"
#include "level/level.h"
#include "render/render.h"
#include "terrain/terrain.h"
#include "ui/ui.h"

double gStartTime = -1.0;
float gFrameTime = 1.0f;
double gAvgFrameTime = 0.1;
double gHudFrameTime = 0.1;

RunOptions gRunOptions;
FramePixels gLastFrame;
OverlayList gHelpPanel;

namespace {

constexpr float kMinimumStepTime = 0.1f;
// Frames a scripted screenshot draws at most after the last one, for the terrain to be painted.
constexpr int kMaxPaintingFrames = 200;
constexpr float kSideStepFactor = 0.6f;
constexpr float kSpeeds[6] = {0.33f, 1, 3.3f, 10, 33, 200};
constexpr double kHelpHideSeconds = 6.0;
// The GL driver allocates and frees its per-frame buffers every frame; without this much free
// heap kept, the C library returns it to the system and grows the heap again every frame.
constexpr int kHeapKeptBytes = 64 << 20;

const char kHelpText[] =
    "Keyboard Controls:\nH\tDisplay this help screen\n1-6\tSet movement speed\nW/S/A/D\tMove\n"
    "ESC\tToggle mode (flying/selection)\n";

void ApplyCommandLineCamera() {
  if (gRunOptions.cameraGiven) gCameraPos = gRunOptions.cameraPos;
  if (gRunOptions.yawGiven) gCameraYaw = gRunOptions.cameraYaw;
  if (gRunOptions.pitchGiven)
    gCameraPitch = std::clamp(gRunOptions.cameraPitch, -kMaxPitch, kMaxPitch);
}

}  // namespace

void ReadBackBuffer(FramePixels& pixels) {
  pixels.width = gWindowWidth;
  pixels.height = gWindowHeight;
  pixels.rgba.resize(static_cast<size_t>(gWindowWidth) * static_cast<size_t>(gWindowHeight) * 4);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, gWindowWidth, gWindowHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.rgba.data());
  glPopClientAttrib();
}

namespace {

void DrawHelpPanel() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(0.4f, 0.4f, 0.4f, 0.7f);
  glRecti(40, 40, gWindowWidth - 40, gWindowHeight - 40);
  glDisable(GL_BLEND);
  glColor3f(1, 1, 1);
  glRasterPos2i(100, gWindowHeight - 100);
  PrintMultiline("%s", kHelpText);
  glDisable(GL_BLEND);
}

void BlackThenWhiteAt(int x, int y) {
  glColor3f(0, 0, 0);
  glRasterPos2i(x, y);
  glColor3f(1, 1, 1);
}

int TextureQuadsWaitingInView() {
  if (!gTerrainEnabled || !gTerrainRoot || gFreezeUpdate) return 0;
  return TextureQuadsWaiting(*gTerrainRoot);
}

// A scripted screenshot shows the terrain in view painted: frames of the same view are drawn
// until no quad in view waits for its picture, within the bakes each frame allows.
void PaintTerrainForScreenshot() {
  int frames = 0;
  while (TextureQuadsWaitingInView() > 0 && frames < kMaxPaintingFrames) {
    if (!RenderFrame()) break;
    ++frames;
    ReadBackBuffer(gLastFrame);
    ThePlatform().SwapBuffers(g_hDC);
  }
  if (const int waiting = TextureQuadsWaitingInView(); waiting > 0)
    LogMessage(
        "\nWARNING: the screenshot shows %d terrain quads not yet painted after %d more "
        "frames.",
        waiting, frames);
}

}  // namespace

void KeepHeapBetweenFrames() {
  mallopt(M_TRIM_THRESHOLD, kHeapKeptBytes);
}

int WinMain() {
  OpenLogFile("debuglog.txt");
  if (!LocateLevel(gRunOptions.levelSwp)) {
    CloseLogFile();
    // A scripted run cannot answer the dialogs: without the level's files it failed.
    if (gRunOptions.frames <= 0) return 0;
    std::fprintf(stderr, "veldview: the level's files were not found (see debuglog.txt)\n");
    return 1;
  }
  gFullscreen = false;
  if (!CreateGLWindow(kWindowTitle, 800, 600, 16, false)) {
    CloseLogFile();
    return 0;
  }
  ApplyCommandLineCamera();
  if (gRunOptions.hideHelp) gShowHelp = false;
  ShowLevelTitle();
  if (gLevelLoaded) AddRecentLevel(gSwpPath);
  RefreshRecentLevelsMenu();
  SetFlyMode(true);
  RestoreDocks();
  ThePlatform().SetForegroundWindow(g_hWnd);
  int exitCode = RunMainLoop();
  KillGLWindow();
  CloseLogFile();
  if (exitCode == 0 && !gLevelLoaded && gRunOptions.frames > 0) exitCode = 1;
  return exitCode;
}

int RunMainLoop() {
  WindowMessage message;
  long long framesLeft = gRunOptions.frames;
  // A scripted run draws as fast as it can.
  const bool paced = gRunOptions.frames <= 0;
  FramePacer pacer(ThePlatform().RefreshRate());
  for (;;) {
    if (ThePlatform().PeekMessage(message)) {
      if (message.message == kWmQuit) {
        // A scripted run closed by its script keeps its promise of a painted ground too.
        if (gRunOptions.frames > 0 && !gRunOptions.screenshotPath.empty() && gActive)
          PaintTerrainForScreenshot();
        return static_cast<int>(message.wParam);
      }
      MainWndProc(message.window, message.message, message.wParam, message.lParam);
      continue;
    }
    if (paced) {
      // The messages that come meanwhile are handled before the frame.
      if (const double wait = pacer.Wait(TimeNow()); wait > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        continue;
      }
      pacer.FrameStarted(TimeNow());
    }
    if (gActive) {
      if (!RenderFrame()) break;
      if (!gRunOptions.screenshotPath.empty()) ReadBackBuffer(gLastFrame);
      while (gScreenshotsPending > 0) SaveScreenshot();
    }
    ThePlatform().SwapBuffers(g_hDC);
    ThePlatform().FramePresented(gActive && TextureQuadsWaitingInView() > 0);
    MoveCameraByKeys();
    StepCameraFlight(TimeNow());
    // The history window changes the objects without a message.
    SyncOutliner();
    KeepRecovery(TimeNow());
    RefreshPropertiesPanel();
    if (framesLeft > 0 && --framesLeft == 0) {
      if (!gRunOptions.screenshotPath.empty() && gActive) PaintTerrainForScreenshot();
      break;
    }
  }
  // The frame limit ends the loop without a quit request: a normal end.
  return 0;
}

void MoveCameraByKeys() {
  Vector3 forward, up, right;
  GetCameraAxes(forward, up, right);
  const float step = gMoveSpeed * std::max(gFrameTime, kMinimumStepTime);
  const float sideStep = kSideStepFactor * step;
  auto held = [](int key) { return gKeys[key] || gKeysPressedSinceFrame[key]; };
  if (held('W')) gCameraPos += forward * step;
  if (held('S')) gCameraPos -= forward * step;
  if (held('X')) gCameraPos -= forward * step;
  if (held('A')) gCameraPos -= right * sideStep;
  if (held('D')) gCameraPos += right * sideStep;
  if (held(kVkSpace)) gCameraPos += up * step;
  if (held('Q')) gCameraPos += up * step;
  if (held('Z')) gCameraPos -= up * step;
  for (int i = 0; i < 6; ++i)
    if (held('1' + i)) gMoveSpeed = kSpeeds[i];
  std::fill(std::begin(gKeysPressedSinceFrame), std::end(gKeysPressedSinceFrame), false);
}

bool RenderFrame() {
  gFrameStartTime = TimeNow();
  if (gStartTime < 0) gStartTime = TimeNow();
  const double delta = FrameDelta();
  gFrameTime = static_cast<float>(delta);
  gAvgFrameTime = delta * 0.05 + gAvgFrameTime * 0.95;
  // What the edits since the last frame left for the ground: heights, then the quads to paint.
  ApplyTerrainMarks(gCameraPos);

  ClearStatsWindow();
  StatsPrint("\nFrame time: %.1fms = %.1ffps", gAvgFrameTime * 1000, 1 / gAvgFrameTime);
  StatsPrint("\nPosition: <%.2f, %.2f, %.2f>", gCameraPos.x, gCameraPos.y, gCameraPos.z);
  const Vector3 facing = RotateByCamera(kForward);
  StatsPrint("\nFacing: <%.1f, %.1f, %.1f>", facing.x, facing.y, facing.z);
  StatsPrint("\n");

  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  SetPerspective();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  SetupCamera();

  const GLfloat lightPosition[] = {-gLightDir.x, -gLightDir.y, -gLightDir.z, 0};
  glLightfv(GL_LIGHT1, GL_POSITION, lightPosition);
  if (gLighting) glEnable(GL_LIGHTING);
  DrawScene();
  glDisable(GL_LIGHTING);

  glPushAttrib(GL_ENABLE_BIT);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, gWindowWidth, 0, gWindowHeight, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  DrawOnScreenDisplay(delta);
  DrawStatusLine();
  glPopAttrib();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  return true;
}

void UpdateHelpTimeout(double secondsSinceFirstFrame) {
  if (!gHelpTimeout || secondsSinceFirstFrame <= kHelpHideSeconds) return;
  gHelpTimeout = false;
  gShowHelp = false;
}

void DrawOnScreenDisplay(double delta) {
  BlackThenWhiteAt(10, gWindowHeight - 24);
  PrintBoxed("Location: %.1f, %.1f, %.1f", gCameraPos.x, gCameraPos.y, gCameraPos.z);

  const Vector3 facing = RotateByCamera(kForward);
  BlackThenWhiteAt(10, gWindowHeight - 40);
  PrintBoxed("Facing: %.1f, %.1f, %.1f", facing.x, facing.y, facing.z);

  gHudFrameTime = gHudFrameTime * 0.96 + delta * 0.04;
  BlackThenWhiteAt(gWindowWidth - 50, gWindowHeight - 20);
  PrintBoxed("%.0ffps", 1 / gHudFrameTime);

  UpdateHelpTimeout(TimeNow() - gStartTime);
  if (gShowHelp) gHelpPanel.Draw(gWindowWidth, gWindowHeight, DrawHelpPanel);
}

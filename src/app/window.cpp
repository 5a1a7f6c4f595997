/*
 * Builds the main window and its GL context step by step, sets the starting GL state, and releases
 * it all again. Creation stores each handle in a global as soon as it exists, and KillGLWindow
 * tests those globals, so the same teardown serves a half-finished creation and a normal exit.
 * InitGL runs last in creation because its GL calls need the current context. The viewport code
 * keeps the window size and aspect ratio that the projection reads.
 */
#include <GL/gl.h>
#include <GL/glu.h>

#include "app/app.h"
#include "camera/camera.h"
#include "glsupport/glsupport.h"
#include "level/level.h"
#include "render/render.h"
#include "terrain/terrain_gl.h"
#include "ui/ui.h"

WindowHandle g_hWnd = nullptr;
bool gFullscreen = false;

namespace {

constexpr unsigned kErrorBox = kBoxOk | kBoxIconExclamation;
constexpr unsigned kShutdownBox = kBoxOk | kBoxIconInformation;

// A creation step failed: tear down what exists, then tell the user.
bool CreationFailed(const char* text) {
  // May run before InitGL has, so whatever KillGLWindow calls must cope with nothing having been
  // loaded. If the context could not be created, g_hRC is null and only the device context and
  // window are released.
  KillGLWindow();
  ThePlatform().MessageBox(text, "ERROR", kErrorBox);
  return false;
}

// Reports and returns, so one failed release does not keep KillGLWindow from the remaining ones.
void ShutdownError(const char* text) {
  ThePlatform().MessageBox(text, "SHUTDOWN ERROR", kShutdownBox);
}

// Sets GL_GENERATE_MIPMAP on a fresh texture; any GL error pending afterwards means no.
bool TestAutoGenMipmaps() {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
  // Each glGetError call hands back and clears one error, so the loop also leaves none pending for
  // later checks.
  bool accepted = true;
  while (glGetError() != GL_NO_ERROR) accepted = false;
  glDeleteTextures(1, &texture);
  return accepted;
}

}  // namespace

bool CreateGLWindow(const char* title, int width, int height, int bits, bool fullscreen) {
  LogMessage("\n\n    CreateGLWindow\n    ==============\n");
  Platform& platform = ThePlatform();
  gFullscreen = fullscreen;

  if (!platform.RegisterWindowClass(MenuOfCommands(), MainWndProc)) {
    platform.MessageBox("Failed To Register The Window Class.", "ERROR", kErrorBox);
    return false;
  }
  if (gFullscreen && !platform.ChangeDisplayMode(width, height, bits)) {
    int answer = platform.MessageBox(
        "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode "
        "Instead?",
        "Tavi GL", kBoxYesNo | kBoxIconExclamation);
    if (answer != kIdYes) {
      platform.MessageBox("Program Will Now Close.", "ERROR", kBoxOk | kBoxIconStop);
      return false;
    }
    // Cleared so that KillGLWindow does not restore a display mode that was never changed.
    gFullscreen = false;
  }

  g_hWnd = platform.CreateMainWindow(title, width, height);
  if (!g_hWnd) return CreationFailed("Window Creation Error.");
  g_hDC = platform.GetDeviceContext(g_hWnd);
  if (!g_hDC) return CreationFailed("Can't Create A GL Device Context.");
  // The 16 depth bits asked for originally are a floor; 24 with 8 stencil bits is the format on
  // which the polygon offsets of the outlines work.
  PixelFormatRequest request;
  request.colorBits = bits;
  request.depthBits = 24;
  request.stencilBits = 8;
  int format = platform.ChoosePixelFormat(g_hDC, request);
  if (format == 0) return CreationFailed("Can't Find A Suitable PixelFormat.");
  // The format must be set before the context is created, as the context takes its buffers from
  // it.
  if (!platform.SetPixelFormat(g_hDC, format)) return CreationFailed("Can't Set The PixelFormat.");
  g_hRC = platform.CreateGLContext(g_hDC);
  if (!g_hRC) return CreationFailed("Can't Create A GL Rendering Context.");
  if (!platform.MakeCurrent(g_hDC, g_hRC))
    return CreationFailed("Can't Activate The GL Rendering Context.");

  platform.ShowMainWindow(g_hWnd);
  ResizeViewport(width, height);
  if (!InitGL()) return CreationFailed("Initialization Failed.");
  return true;
}

// Needs a current context. A level that does not load is recorded in gLevelLoaded and does not
// make this fail: the window opens all the same.
bool InitGL() {
  LogMessage("\n\n    InitGL\n    =====\n");
  glEnable(GL_DEPTH_TEST);
  // A fragment at the depth already stored passes, so a later pass over the same surface is drawn.
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

  // Ambient 0.4 and diffuse 0.6 add up to 1.0: a white surface facing the light is fully lit
  // without clipping, and one facing away keeps 0.4.
  const GLfloat ambient[] = {0.4f, 0.4f, 0.4f, 1.0f};
  const GLfloat diffuse[] = {0.6f, 0.6f, 0.6f, 1.0f};
  glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
  glEnable(GL_LIGHT1);
  // Normals get unit length again after the modelview transform; otherwise scaled models would be
  // lit too brightly or too darkly.
  glEnable(GL_NORMALIZE);

  gAutoGenMipmaps = TestAutoGenMipmaps();
  LogMessage("\nGL_AutoGenMipmaps: %s", gAutoGenMipmaps ? "true" : "false");

  CreateFrustums();
  BuildFont();
  gTerrainEnabled = InitGLExtensions();
  gTerrainDrawHook = DrawTerrain;  // draws nothing while the terrain is off
  gLevelLoaded = InitModels();
  StartLevelEditing();
  return true;
}

void KillGLWindow() {
  LogMessage("\n\n    KillGLWindow\n    ============\n");
  Platform& platform = ThePlatform();
  // Editing ends while the level's objects still exist; KillModels comes later.
  StopLevelEditing();
  ShowAllViews();  // the hidden objects go back to the collections that release them
  KillModels();
  gHelpPanel.Release();
  DeleteFrustums();
  if (gFullscreen) {
    platform.RestoreDisplayMode();
    platform.ShowCursor(true);
  }
  if (g_hRC) {
    // The context is detached from the thread before it is deleted.
    if (!platform.MakeCurrent(nullptr, nullptr)) ShutdownError("Release Of DC And RC Failed.");
    if (!platform.DeleteGLContext(g_hRC)) ShutdownError("Release Rendering Context Failed.");
    g_hRC = nullptr;
  }
  // The handles are cleared after a successful release too, so a second call releases nothing.
  if (g_hDC && !platform.ReleaseDeviceContext(g_hWnd, g_hDC))
    ShutdownError("Release Device Context Failed.");
  g_hDC = nullptr;
  // The window goes after its device context, whose release takes g_hWnd, and before its class,
  // which must have no windows left when it is unregistered.
  if (g_hWnd && !platform.DestroyMainWindow(g_hWnd)) ShutdownError("Could Not Release g_hWnd.");
  g_hWnd = nullptr;
  if (!platform.UnregisterWindowClass()) ShutdownError("Could Not Unregister Class.");
  KillFont();
}

void ResizeViewport(int width, int height) {
  // A height of 0 would divide by zero below. 800 x 600 gives an aspect of 1.333, 800 x 0 gives
  // 800.
  if (height == 0) height = 1;
  gWindowWidth = width;
  gWindowHeight = height;
  gAspect = static_cast<float>(width) / static_cast<float>(height);
  glViewport(0, 0, width, height);
}

void SetPerspective() {
  glMatrixMode(GL_PROJECTION);
  // gluPerspective multiplies onto the current matrix, so without the reset each call would
  // compound the last. The modelview matrix is left selected and at identity, ready for the camera
  // transform.
  glLoadIdentity();
  gluPerspective(kFieldOfView, gAspect, gNearPlane, gFarPlane);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

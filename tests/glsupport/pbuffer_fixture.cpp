/*
 * Sets up and takes down the platform, the window globals and gPBuffer around a test.
 */
#include "pbuffer_fixture.h"

#include "glsupport/glsupport.h"
#include "terrain/terrain.h"

bool StartOffscreenBuffer(HeadlessEGLPlatform& platform) {
  SetPlatform(&platform);
  ResetGLExtensions();
  g_hDC = platform.GetDeviceContext(platform.CreateMainWindow("test", 128, 128));
  g_hRC = platform.CreateGLContext(g_hDC);
  if (!platform.MakeCurrent(g_hDC, g_hRC)) return false;
  gTerrainEnabled = InitGLExtensions();  // as the program's GL set-up does
  return gTerrainEnabled;
}

void StopOffscreenBuffer() {
  // Skipped when there is no window context. It needs the platform, which is uninstalled last.
  if (g_hRC) MakeWindowCurrent();
  gPBuffer.Destroy();
  gTerrainEnabled = false;
  g_hDC = nullptr;
  g_hRC = nullptr;
  ResetGLExtensions();
  SetPlatform(nullptr);
}

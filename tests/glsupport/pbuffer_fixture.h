// The off-screen buffer for tests on a window-less GL context: the test's current EGL context
// stands for the window's, and the buffer's context shares with it.
#pragma once

#include "platform/egl/eglplatform.h"

// Installs platform, makes its window handles (g_hDC, g_hRC) stand for the EGL context current
// now and runs InitGLExtensions, which creates gPBuffer, and turns the terrain on with its result
// as the program does. False when the terrain stayed off.
bool StartOffscreenBuffer(HeadlessEGLPlatform& platform);
// Destroys gPBuffer with the window's context current again, forgets the window handles and the
// loaded extensions, and restores the default platform.
void StopOffscreenBuffer();

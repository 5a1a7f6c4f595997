// The GL window: its creation and its release.
#pragma once

#include <string>

#include "platform/platform.h"
#include "ui/ui.h"

extern WindowHandle g_hWnd;
extern bool gFullscreen;

bool CreateGLWindow(const char* title, int width, int height, int bits, bool fullscreen);
void KillGLWindow();
bool InitGL();
void ResizeViewport(int width, int height);
void SetPerspective();

// GL support: the extension check at start-up and the return to the window's context.
#pragma once

#include "platform/platform.h"

// Decides once whether the terrain is on (it needs an off-screen buffer). Returns true when the
// terrain can be used.
bool InitGLExtensions();

// Makes the window's GL context current again. On failure it writes
// "PBuffer::MakeCurrent() failed.\n" to standard error and ends the process with exit status -1.
void MakeWindowCurrent();

// The window's device context and GL context, set by the window while it exists.
extern DeviceContextHandle g_hDC;
extern GLContextHandle g_hRC;

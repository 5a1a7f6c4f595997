#include <cstdio>
#include <cstdlib>

#include "glsupport/glsupport.h"

DeviceContextHandle g_hDC = nullptr;
GLContextHandle g_hRC = nullptr;

// Placeholder until the off-screen buffer lands: the terrain stays off. The real check logs
// only when the extensions are missing.
bool InitGLExtensions() {
  return false;
}

void MakeWindowCurrent() {
  if (ThePlatform().MakeCurrent(g_hDC, g_hRC)) return;
  std::fputs("PBuffer::MakeCurrent() failed.\n", stderr);
  std::exit(-1);
}

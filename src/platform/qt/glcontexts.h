// The GL contexts: the main window's surface format and context, and the off-screen surfaces and
// their contexts. Private to the Qt platform.
#pragma once

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <vector>

#include "platform/platform.h"

class GLContexts {
 public:
  QOpenGLContext* context = nullptr;
  QSurfaceFormat format;
  // Off-screen surfaces and their contexts, owned here.
  std::vector<QOffscreenSurface*> offscreenSurfaces;
  std::vector<QOpenGLContext*> offscreenContexts;

  QOffscreenSurface* Offscreen(DeviceContextHandle dc) const;
  QOpenGLContext* OffscreenContext(GLContextHandle handle) const;
  // The window's context or an off-screen one.
  QOpenGLContext* AnyContext(GLContextHandle handle) const;
};

// The headless platform with real off-screen GL contexts: EGL contexts that share with the EGL
// context current when they are created, current without a surface. Tests of drawing code and
// tools that draw without a display install it over a window-less EGL context of their own.
#pragma once

#include <map>

#include "platform/platform.h"

class HeadlessEGLPlatform : public HeadlessPlatform {
 public:
  HeadlessEGLPlatform() = default;
  HeadlessEGLPlatform(const HeadlessEGLPlatform&) = delete;
  HeadlessEGLPlatform& operator=(const HeadlessEGLPlatform&) = delete;
  // Deletes the off-screen contexts still alive.
  ~HeadlessEGLPlatform() override;

  GLContextHandle CreateOffscreenGLContext(DeviceContextHandle surface,
                                           GLContextHandle share) override;
  // An off-screen context becomes current without a surface; making a context current that an
  // off-screen one shares with brings back the EGL context it stood for.
  bool MakeCurrent(DeviceContextHandle dc, GLContextHandle context) override;
  bool DeleteGLContext(GLContextHandle context) override;
  void* GetProcAddress(const char* name) override;

  // What is current in EGL.
  class EGLState {
   public:
    void* display = nullptr;
    void* draw = nullptr;
    void* read = nullptr;
    void* context = nullptr;
  };
  class OffscreenContext {
   public:
    EGLState own;     // the EGL context made for the handle, without surfaces
    EGLState origin;  // what was current when it was made; current again when it is deleted
  };

 private:
  std::map<GLContextHandle, OffscreenContext> offscreen_;
  std::map<GLContextHandle, EGLState> shared_;  // by handle: what was current at sharing
};

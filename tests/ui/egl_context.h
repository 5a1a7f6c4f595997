// A GL compatibility context without a window (EGL on Mesa's surfaceless platform) drawing into
// a pbuffer, for tests of drawing code; no display needed.
#pragma once

class HeadlessGLContext {
 public:
  HeadlessGLContext() = default;
  HeadlessGLContext(const HeadlessGLContext&) = delete;
  HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;
  ~HeadlessGLContext();

  // Creates the context with a width x height RGBA8 pbuffer (depth 24, stencil 8) and makes it
  // current. False when EGL offers no such context.
  bool Create(int width, int height);

 private:
  void* display_ = nullptr;
  void* surface_ = nullptr;
  void* context_ = nullptr;
};

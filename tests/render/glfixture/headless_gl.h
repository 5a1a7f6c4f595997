// A GL context without a window for drawing tests: EGL on Mesa's surfaceless platform, a
// compatibility context (immediate mode, display lists, selection mode and GLU all work) and a
// framebuffer object that stands in for the window's back buffer.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class HeadlessGL {
 public:
  HeadlessGL() = default;
  ~HeadlessGL() { Destroy(); }
  HeadlessGL(const HeadlessGL&) = delete;
  HeadlessGL& operator=(const HeadlessGL&) = delete;

  // Creates the context, makes it current and binds a width x height framebuffer (RGBA8 colour,
  // 24-bit depth with 8 stencil bits) with the viewport set to it. False with error set.
  bool Create(int width, int height);
  // Unbinds and deletes everything; the context is no longer current.
  void Destroy();
  bool MakeCurrent();

  // Pixels of the framebuffer, RGBA rows bottom-up as GL reads them.
  std::vector<uint8_t> ReadPixels() const;
  // One pixel at (x, y), GL window coordinates (origin bottom-left).
  std::array<uint8_t, 4> Pixel(int x, int y) const;

  int width = 0;
  int height = 0;
  std::string error;

 private:
  void* display_ = nullptr;
  void* context_ = nullptr;
  unsigned framebuffer_ = 0;
  unsigned colour_ = 0;
  unsigned depth_ = 0;
};

// A test with a fresh 64 x 64 context (or the size the subclass passes), current for the test.
class HeadlessGLTest : public ::testing::Test {
 protected:
  explicit HeadlessGLTest(int width = 64, int height = 64) : width_(width), height_(height) {}
  void SetUp() override;
  void TearDown() override { gl.Destroy(); }

  HeadlessGL gl;

 private:
  int width_, height_;
};

// The GL errors pending since the last call, as text ("" when none); clears them.
std::string TakeGLErrors();

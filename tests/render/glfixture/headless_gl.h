// Drawing tests: a fresh window-less GL context (vv_test_egl) for every test, with helpers to
// read back pixels and GL errors.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "egl_context.h"

// A test with its own width x height GL context, current for the test's whole run. The
// viewport covers the surface; everything else is the GL's initial state.
class HeadlessGLTest : public ::testing::Test {
 protected:
  explicit HeadlessGLTest(int width = 64, int height = 64) : width_(width), height_(height) {}
  void SetUp() override;
  void TearDown() override { context_.reset(); }

  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  int width_, height_;
  std::unique_ptr<HeadlessGLContext> context_;
};

// One pixel at (x, y) in GL window coordinates (origin bottom-left), RGBA.
std::array<uint8_t, 4> ReadPixel(int x, int y);
// The GL errors pending since the last call, as hexadecimal codes ("" when none); clears them.
std::string TakeGLErrors();

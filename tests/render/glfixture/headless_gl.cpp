/*
 * Gives each drawing test a context of its own and reads results back from it. SetUp must succeed
 * before the two free functions are of use, as both act on the current context.
 */
#include "headless_gl.h"

#include <GL/gl.h>

#include <cstdio>

void HeadlessGLTest::SetUp() {
  context_ = std::make_unique<HeadlessGLContext>();
  ASSERT_TRUE(context_->Create(width_, height_)) << "no window-less GL context (EGL on Mesa)";
  glViewport(0, 0, width_, height_);
}

std::array<uint8_t, 4> ReadPixel(int x, int y) {
  std::array<uint8_t, 4> pixel{};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  return pixel;
}

std::string TakeGLErrors() {
  std::string errors;
  // The GL may hold several error flags and returns one per call, so the loop runs until none is
  // left.
  for (GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError()) {
    char text[16];
    // A second code such as " 0x0502" takes 7 characters and the terminator, well within the 16.
    std::snprintf(text, sizeof text, "%s0x%04x", errors.empty() ? "" : " ", code);
    errors += text;
  }
  return errors;
}

// A texture of the window's context as big as the off-screen buffer, filled there by copy as the
// terrain fills its tiles, and read back.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "glsupport/glsupport.h"

constexpr int kBufferSide = 128;

// A new RGBA texture of the buffer's size in the current context, its texels undefined.
inline GLuint NewBufferSizedTexture() {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kBufferSide, kBufferSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               nullptr);
  return texture;
}

// Copies the current buffer (the off-screen one) into texture, then makes the window's context
// current again.
inline void CopyBufferIntoTexture(GLuint texture) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, kBufferSide, kBufferSide);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  MakeWindowCurrent();
}

// The texture's texels, four bytes each, row 0 first.
inline std::vector<GLubyte> BufferSizedTexels(GLuint texture) {
  std::vector<GLubyte> rgba(kBufferSide * kBufferSide * 4);
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

// The off-screen buffer on the Qt platform, in a window of its own on a private X server.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <fstream>
#include <sstream>
#include <vector>

#include "buffer_texture.h"
#include "glsupport/glsupport.h"
#include "platform/qt/qtplatform.h"
#include "test_files.h"
#include "ui/ui.h"

namespace {

// The window's GL context as CreateGLWindow makes it.
void CreateWindowContext(QtPlatform& platform) {
  ASSERT_TRUE(platform.RegisterWindowClass({}, nullptr));
  WindowHandle window = platform.CreateMainWindow("pbuffer", 320, 240);
  g_hDC = platform.GetDeviceContext(window);
  PixelFormatRequest request;
  request.depthBits = 24;
  request.stencilBits = 8;
  ASSERT_TRUE(platform.SetPixelFormat(g_hDC, platform.ChoosePixelFormat(g_hDC, request)));
  g_hRC = platform.CreateGLContext(g_hDC);
  ASSERT_TRUE(platform.MakeCurrent(g_hDC, g_hRC));
}

TEST(QtOffscreenBuffer, SharesTexturesWithTheWindowAndHasEightAlphaBits) {
  // QApplication keeps references to argc and argv, so both must outlive it; it must also exist
  // before any window is made.
  int argc = 1;
  char name[] = "qt_pbuffer_test";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  QtPlatform platform;
  SetPlatform(&platform);
  OpenLogFile("log_qt_pbuffer.txt");
  // A failed ASSERT in the helper only returns from the helper; this wrapper ends the test as
  // well.
  ASSERT_NO_FATAL_FAILURE(CreateWindowContext(platform));

  ASSERT_TRUE(InitGLExtensions());
  // The log is still open here, so the line must already have reached the file, and nothing else
  // may have been logged.
  EXPECT_EQ(ReadFile("log_qt_pbuffer.txt"), "Created a 128 x 128 pbuffer\n");
  EXPECT_EQ(platform.CurrentGLContext(), g_hRC);

  // Made in the window's context but filled from the buffer's, so the copy works only if the two
  // share textures.
  const GLuint texture = NewBufferSizedTexture();

  gPBuffer.MakeCurrent();
  EXPECT_EQ(platform.CurrentGLContext(), gPBuffer.hglrc);
  EXPECT_EQ(platform.CurrentDeviceContext(), gPBuffer.hdc);
  GLint alphaBits = 0, binding = 0;
  glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
  EXPECT_EQ(alphaBits, 8);
  EXPECT_EQ(binding, static_cast<GLint>(gPBuffer.framebuffer));
  // In eight bits 0.5 is 127.5 and 0.25 is 63.75, hence the tolerance of 1 around 128 and 64.
  glClearColor(1, 0.5f, 0, 0.25f);
  glClear(GL_COLOR_BUFFER_BIT);
  CopyBufferIntoTexture(texture);

  const std::vector<GLubyte> rgba = BufferSizedTexels(texture);
  EXPECT_EQ(rgba[0], 255);
  EXPECT_NEAR(rgba[1], 128, 1);
  EXPECT_EQ(rgba[2], 0);
  // Index 65535 is the last texel's alpha, so the copy must have reached the far corner.
  EXPECT_NEAR(rgba[4 * 128 * 128 - 1], 64, 1);
  glDeleteTextures(1, &texture);

  gPBuffer.Destroy();
  EXPECT_EQ(gPBuffer.hglrc, nullptr);
  EXPECT_EQ(platform.CurrentGLContext(), g_hRC);
  platform.MakeCurrent(nullptr, nullptr);
  platform.DeleteGLContext(g_hRC);
  g_hRC = g_hDC = nullptr;
  CloseLogFile();
  // The platform is a local object, so the global pointer to it is dropped before it goes out of
  // scope.
  SetPlatform(nullptr);
}

}  // namespace

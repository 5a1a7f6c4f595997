/*
 * Runs the off-screen buffer and the extension loader on a window-less EGL context and checks them
 * from outside: by the log file, the message boxes, the recorded platform calls, GL state and the
 * exit code. The code under test works on globals such as gPBuffer, gTerrainEnabled and the window
 * handles, so TearDown puts them back after a test. StartOffscreenBuffer has to succeed before a
 * test draws into gPBuffer, and whatever is to influence creation, such as the colour format or a
 * fake extension string, is set before that call.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "buffer_texture.h"
#include "egl_context.h"
#include "glsupport/glsupport.h"
#include "pbuffer_fixture.h"
#include "terrain/terrain.h"
#include "test_files.h"
#include "ui/ui.h"

// The extension string the loader reads; the GL's own unless a test replaces it.
namespace {
const char* gFakeExtensions = nullptr;
}

extern "C" {
// These names belong to the linker's --wrap option: calls to glGetString go to the __wrap_
// function, and the __real_ one reaches the GL's own. C linkage keeps the names as the linker
// expects them.
const GLubyte* __real_glGetString(GLenum name);
const GLubyte* __wrap_glGetString(GLenum name) {
  if (name == GL_EXTENSIONS && gFakeExtensions)
    return reinterpret_cast<const GLubyte*>(gFakeExtensions);
  return __real_glGetString(name);
}
}

namespace {

class GLSupportTest : public ::testing::Test {
 protected:
  std::unique_ptr<HeadlessGLContext> gl;
  HeadlessEGLPlatform platform;

  void SetUp() override {
    // In this style gtest starts the test program again for a death test and reruns the test up to
    // that statement. The child therefore passes through SetUp itself and opens the same log file
    // anew.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    gl = std::make_unique<HeadlessGLContext>();
    ASSERT_TRUE(gl->Create(64, 64)) << "no window-less GL context (EGL on Mesa)";
    OpenLogFile(LogPath().c_str());
  }
  void TearDown() override {
    gFakeExtensions = nullptr;
    // Cleared before the buffer is stopped, because a MakeCurrent still set to fail would end the
    // process in MakeWindowCurrent.
    platform.failingCalls.clear();
    StopOffscreenBuffer();
    gPBuffer.colorFormat = GL_RGBA8;
    gPBuffer.width = gPBuffer.height = 128;
    CloseLogFile();
  }

  // The log is named after the running test, so tests run side by side don't write to the same
  // file.
  static std::string LogPath() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("log_") + test->name() + ".txt";
  }
  static std::string Log() { return ReadFile(LogPath()); }

  static GLint Integer(GLenum name) {
    // glGetIntegerv writes nothing on an error, so a failed query shows as -1 and not as a
    // plausible 0.
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
  }
};

TEST_F(GLSupportTest, FoundExtensionsCreateTheBufferReturnToTheWindowAndTurnTheTerrainOn) {
  ASSERT_TRUE(StartOffscreenBuffer(platform));
  EXPECT_TRUE(gTerrainEnabled);
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_EQ(Log(), "Created a 128 x 128 pbuffer\n");
  EXPECT_EQ(UnsupportedExtensions(), "");
  EXPECT_NE(gGLEntryPoints.glFramebufferTextureLayer, nullptr);  // the last of the extension's
  EXPECT_EQ(gPBuffer.width, 128);
  EXPECT_EQ(gPBuffer.height, 128);
  EXPECT_NE(gPBuffer.framebuffer, 0u);

  // Create, make the buffer current, return to the window.
  std::vector<std::string> calls;
  for (const std::string& call : platform.windowCalls)
    if (call.rfind("MakeCurrent", 0) == 0 || call.rfind("CreateOffscreen", 0) == 0)
      calls.push_back(call);
  const std::vector<std::string> expected = {
      "MakeCurrent",  // the fixture's window
      "CreateOffscreenSurface",
      "CreateOffscreenGLContext",
      "MakeCurrent(offscreen)",
      "MakeCurrent",  // Create leaves the current context as it was
      "MakeCurrent(offscreen)",
      "MakeCurrent"};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(platform.CurrentGLContext(), g_hRC);
  EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);  // the test's own surface again
}

TEST_F(GLSupportTest, BufferContextDrawsIntoItsFramebufferWithTheAlphaBitsOfItsFormat) {
  struct Case {
    GLenum format;
    int alphaBits;
  } cases[] = {{GL_RGBA8, 8}, {GL_RGB8, 0}};
  for (const Case& c : cases) {
    // Set before the start, since creation takes the framebuffer's format from it. RGB8 stores no
    // alpha, hence 0 bits.
    gPBuffer.colorFormat = c.format;
    ASSERT_TRUE(StartOffscreenBuffer(platform));
    gPBuffer.MakeCurrent();
    EXPECT_EQ(platform.CurrentGLContext(), gPBuffer.hglrc);
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(gPBuffer.framebuffer));
    EXPECT_EQ(Integer(GL_ALPHA_BITS), c.alphaBits) << std::hex << c.format;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 128);
    EXPECT_EQ(viewport[3], 128);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    StopOffscreenBuffer();
  }
}

// The terrain's use of the buffer: a texture of the window's context filled there by copy.
TEST_F(GLSupportTest, TextureFilledByCopyInTheBufferIsReadInTheWindowsContext) {
  ASSERT_TRUE(StartOffscreenBuffer(platform));
  const GLuint texture = NewBufferSizedTexture();
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glEndList();

  gPBuffer.MakeCurrent();
  EXPECT_TRUE(glIsList(list));
  glClearColor(0, 0, 1, 0.5f);
  glClear(GL_COLOR_BUFFER_BIT);
  // The upper right quarter red.
  glEnable(GL_SCISSOR_TEST);
  // glClear respects the scissor box, so x and y from 64 to 127 turn red and the rest stays blue.
  glScissor(64, 64, 64, 64);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  CopyBufferIntoTexture(texture);

  const std::vector<GLubyte> rgba = BufferSizedTexels(texture);
  auto texel = [&](int x, int y) {
    const GLubyte* p = &rgba[static_cast<size_t>((y * 128 + x) * 4)];
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  // Alpha 0.5 is stored as 128, from 0.5 x 255 = 127.5. The point (100, 10) must be blue and (100,
  // 100) red, which fails if the rows come back upside down.
  EXPECT_EQ(texel(10, 10), (std::vector<int>{0, 0, 255, 128}));
  EXPECT_EQ(texel(100, 10), (std::vector<int>{0, 0, 255, 128}));
  EXPECT_EQ(texel(100, 100), (std::vector<int>{255, 0, 0, 255}));
  glDeleteTextures(1, &texture);
  glDeleteLists(list, 1);
}

TEST_F(GLSupportTest, MissingNameOrEntryPointLogsTheFiveLinesShowsTheNoteAndLeavesTheTerrainOff) {
  const char* extensions = "GL_ARB_multitexture GL_EXT_framebuffer_object";
  // The first string offers the EXT name but not the ARB one that is required. The second case
  // keeps the driver's own string and makes the entry point lookup fail.
  struct Case {
    const char* extensions;
    const char* failingCall;
  } cases[] = {{extensions, nullptr}, {nullptr, "GetProcAddress"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extensions ? "name missing" : "entry point missing");
    gFakeExtensions = c.extensions;
    platform.failingCalls.clear();
    if (c.failingCall) platform.failingCalls = {c.failingCall};
    platform.boxes.clear();
    OpenLogFile(LogPath().c_str());
    gTerrainEnabled = true;
    EXPECT_FALSE(StartOffscreenBuffer(platform));
    EXPECT_FALSE(gTerrainEnabled);
    EXPECT_EQ(gPBuffer.hglrc, nullptr);
    const std::string shown =
        c.extensions ? c.extensions : reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // One message holds at most 1023 characters.
    const std::string extensionLines = ("\nExtensions: \n  " + shown).substr(0, 1023);
    // The cut applies to that one message: its fixed text takes 16 characters, leaving 1007 for
    // the extension list, and the lines after it still appear whole.
    const std::string expected =
        "\n\nFailed Init GL Extensions" + extensionLines +
        "\nNecessary extensions were not supported:\n  GL_ARB_framebuffer_object "
        "\nDisabling terrain, required pbuffer.\n";
    EXPECT_EQ(Log(), expected);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text,
              "NOTE: Video driver does not support OpenGL pixelbuffer extensions, shadows and "
              "terrain won't work");
    EXPECT_EQ(platform.boxes[0].title, "NOTE");
    EXPECT_EQ(platform.boxes[0].style, kBoxOk | kBoxOwnedByMainWindow);
    for (const std::string& call : platform.windowCalls)
      EXPECT_EQ(call.find("Offscreen"), std::string::npos) << call;
    StopOffscreenBuffer();
  }
}

TEST_F(GLSupportTest, LoaderSplitsAtAnySeparatorAndFindsTheLastNameOfTheString) {
  SetPlatform(&platform);
  gFakeExtensions = "GL_ARB_multitexture GL_ARB_framebuffer_object";  // no trailing space
  EXPECT_TRUE(ExtensionSupported("GL_ARB_framebuffer_object"));
  EXPECT_TRUE(ExtensionSupported("GL_ARB_multitexture"));
  EXPECT_FALSE(ExtensionSupported("GL_ARB_multi"));
  EXPECT_FALSE(InitExtensions("\t GL_ARB_multitexture\n\nGL_ARB_framebuffer_object  GL_VV_none  "));
  // Known only by the driver, or by neither: both fail, in order; the known one passes.
  EXPECT_EQ(UnsupportedExtensions(), "GL_ARB_multitexture GL_VV_none ");
  EXPECT_TRUE(InitExtensions(" \tGL_ARB_framebuffer_object\r\n"));
  EXPECT_EQ(UnsupportedExtensions(), "");
  EXPECT_TRUE(InitExtensions(""));
  EXPECT_FALSE(LoadEntryPoints("GL_VV_none"));
}

TEST_F(GLSupportTest, EachFailingCreationStepLogsItsLineAndEndsWithMinusOne) {
  struct Case {
    const char* failingCall;
    GLenum colorFormat;
    const char* line;
  } cases[] = {
      {"CreateOffscreenSurface", GL_RGBA8,
       "pbuffer creation error:  CreateOffscreenSurface() failed\n"},
      {"CreateOffscreenGLContext", GL_RGBA8,
       "pbuffer creation error:  CreateOffscreenGLContext() failed\n"},
      {"MakeCurrent(offscreen)", GL_RGBA8, "pbuffer creation error:  MakeCurrent() failed\n"},
      {nullptr, GL_DEPTH_COMPONENT24,
       "pbuffer creation error:  glCheckFramebufferStatus() failed\n"},
  };
  // The last case fails without a forced platform error: a depth format can't serve as a colour
  // attachment, so the framebuffer is incomplete.
  for (const Case& c : cases) {
    platform.failingCalls.clear();
    if (c.failingCall) platform.failingCalls = {c.failingCall};
    gPBuffer.colorFormat = c.colorFormat;
    // An exit status of -1 arrives as 255, its low eight bits.
    EXPECT_EXIT(StartOffscreenBuffer(platform), ::testing::ExitedWithCode(255), "") << c.line;
    // Written by the child process, whose SetUp began the log again; that is why a single line
    // stands here even after several cases.
    EXPECT_EQ(Log(), c.line);
  }
}

TEST_F(GLSupportTest, SelectingTheBufferFailingLogsAndEndsWithMinusOne) {
  ASSERT_TRUE(StartOffscreenBuffer(platform));
  platform.failingCalls = {"MakeCurrent(offscreen)"};
  EXPECT_EXIT(gPBuffer.MakeCurrent(), ::testing::ExitedWithCode(255), "");
  EXPECT_EQ(Log(), "Created a 128 x 128 pbuffer\nPBuffer::MakeCurrent() failed.\n");
  // The window's failure is matched on standard error, with the parentheses escaped for the
  // regular expression; the log is not looked at.
  platform.failingCalls = {"MakeCurrent"};
  EXPECT_EXIT(MakeWindowCurrent(), ::testing::ExitedWithCode(255),
              "PBuffer::MakeCurrent\\(\\) failed.");
}

TEST_F(GLSupportTest, DestroyReleasesOnceAndLeavesTheWindowsContextCurrent) {
  ASSERT_TRUE(StartOffscreenBuffer(platform));
  gPBuffer.MakeCurrent();
  MakeWindowCurrent();
  // Emptied so that the comparison sees Destroy's calls alone.
  platform.windowCalls.clear();
  gPBuffer.Destroy();
  EXPECT_EQ(gPBuffer.hglrc, nullptr);
  EXPECT_EQ(gPBuffer.hdc, nullptr);
  EXPECT_EQ(gPBuffer.framebuffer, 0u);
  // Framebuffer objects are not shared between contexts, so the buffer's context has to be current
  // to delete its own. The window's becomes current again before that context, and then its
  // surface, are deleted.
  const std::vector<std::string> released = {"MakeCurrent(offscreen)", "MakeCurrent",
                                             "DeleteGLContext(offscreen)",
                                             "DestroyOffscreenSurface"};
  EXPECT_EQ(platform.windowCalls, released);
  // A second call adds nothing to the recorded list, so destroying twice has no further effect on
  // the platform.
  gPBuffer.Destroy();
  EXPECT_EQ(platform.windowCalls, released);
  // The window's context still draws.
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  GLubyte pixel[4];
  glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[1], 255);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

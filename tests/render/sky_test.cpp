// The sky: texture drift and offsets, the plane and the sun, and the GL state it leaves.
#include <cmath>

#include "level/level.h"
#include "render_fixture.h"

namespace {

class SkyTest : public RenderTest {
 protected:
  // Only the record number is set here; the GL texture is made when DrawSky first needs it. The
  // record is installed first, so that it can be decoded then.
  void AddSky(uint8_t index = 90) {
    int record = AddTexture(64, index);
    InstallTextures();
    gSkyTexture = std::make_unique<TextureEntry>();
    gSkyTexture->recordIndex = record;
  }
  // The texture matrix in force while the cloud plane's fan is drawn.
  static const GLCall* Fan() { return gGLCalls.First("glBegin", GL_TRIANGLE_FAN); }
};

// Both offsets start at 1, so the zeros at time 0 show that they were written. At 200 seconds a
// full repeat has passed and s wraps back to 0.
TEST(SkyOffsetTest, DriftsOnceAcrossTheTextureEveryTwoHundredSeconds) {
  ResetCamera();
  float s = 1, t = 1;
  SkyTextureOffset(0, Vector3(0, 0, 30), s, t);
  EXPECT_FLOAT_EQ(s, 0);
  EXPECT_FLOAT_EQ(t, 0);
  SkyTextureOffset(100, Vector3(0, 0, 30), s, t);
  EXPECT_NEAR(s, 0.5f, 1e-6f);
  SkyTextureOffset(200, Vector3(0, 0, 30), s, t);
  EXPECT_NEAR(s, 0.0f, 1e-6f);
  // The camera's own motion shifts the texture by x · 5 / 500 · 0.025 repeats.
  SkyTextureOffset(0, Vector3(100, -40, 0), s, t);
  EXPECT_NEAR(s, 0.025f, 1e-6f);
  EXPECT_NEAR(t, -0.01f, 1e-6f);
}

// Lighting is switched on beforehand because it is off by default: finding it still on shows that
// DrawSky returned before touching any state.
TEST_F(SkyTest, WithoutASkyNothingIsDrawn) {
  glEnable(GL_LIGHTING);
  gGLCalls.Start();
  DrawSky();
  gGLCalls.Stop();
  EXPECT_TRUE(gGLCalls.calls.empty());
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));  // the initial state, untouched
}

TEST_F(SkyTest, ThePlaneDriftsWithTimeAndTheSunShinesFromTheLight) {
  AddSky();
  gFrameStartTime = 100;
  gCameraPos = Vector3(0, 0, 12);
  gLightDir = Vector3(-0.7f, 0.5f, -0.5f);
  glEnable(GL_LIGHTING);
  glEnable(GL_CULL_FACE);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gGLCalls.Start();
  DrawSky();
  gGLCalls.Stop();
  ASSERT_NE(Fan(), nullptr);
  // Elements 12 and 13 of the column-major matrix are its s and t translation. At 100 seconds the
  // drift is 100 / 200 = 0.5, and a camera at x = y = 0 adds nothing.
  EXPECT_NEAR(Fan()->textureMatrix[12], 0.5f, 1e-5f);
  EXPECT_NEAR(Fan()->textureMatrix[13], 0.0f, 1e-5f);
  EXPECT_EQ(gGLCalls.Count("glBegin", GL_POINTS), 1);
  EXPECT_EQ(gGLCalls.Count("glDisable", GL_CULL_FACE), 1);
  EXPECT_NE(gSkyTexture->glName, 0u);
  // The 64 x 64 texture has no side of 256, so its upload counts here and not in gTex256.
  EXPECT_EQ(gTexOther.value, 1);

  // The state it leaves.
  GLint mode = 0, bound = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(mode, GL_MODELVIEW);
  EXPECT_EQ(static_cast<GLuint>(bound), gSkyTexture->glName);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_POINT_SMOOTH));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
  float modelview[16], textureMatrix[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  glGetFloatv(GL_TEXTURE_MATRIX, textureMatrix);
  for (int i = 0; i < 16; ++i) {
    // Indices 0, 5, 10 and 15 are the diagonal, so this expects the identity in both matrices:
    // whatever DrawSky loads or multiplies has to be undone.
    EXPECT_EQ(modelview[i], i % 5 == 0 ? 1 : 0);
    EXPECT_EQ(textureMatrix[i], i % 5 == 0 ? 1 : 0);
  }
  EXPECT_EQ(TakeGLErrors(), "");
}

TEST_F(SkyTest, TheCloudsCoverTheViewAboveTheCamera) {
  AddSky(90);
  gAutoGenMipmaps = false;
  LookFrom({0, 0, 5});
  gCameraPitch = -60;  // looking up
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  LoadCameraMatrices();
  DrawSky();
  // Palette entry 90 is (90, 255 - 90, 90 / 2). Every texel has that index, so the drift cannot
  // change the result, while a gap in the clouds would show the black clear colour.
  EXPECT_EQ(ReadPixel(32, 32), (std::array<uint8_t, 4>{90, 165, 45, 255}));
}

TEST_F(SkyTest, ASkyTextureThatCannotBeDecodedLeavesTheLevelWithoutSky) {
  AddSky();
  // AddSky made only one record, so 99 does not exist and decoding is refused. DrawSky then drops
  // the entry, yet still leaves depth testing on and texturing off.
  gSkyTexture->recordIndex = 99;
  DrawSky();
  EXPECT_EQ(gSkyTexture, nullptr);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(SkyTest, TheLevelsReleaseDeletesTheDrawnSkysTexture) {
  AddSky();
  DrawSky();
  // The name is copied because ReleaseLevel destroys the entry that holds it. DrawSky has to come
  // first, as an undrawn sky has no GL texture to delete.
  const GLuint name = gSkyTexture->glName;
  ASSERT_TRUE(glIsTexture(name));
  ReleaseLevel();
  EXPECT_FALSE(glIsTexture(name));
  EXPECT_EQ(gSkyTexture, nullptr);
}

}  // namespace

// Texture upload: the mipmap path, wrap and filters, release, and the material fallback for a
// texture that cannot be decoded.
#include "render/texels.h"
#include "render_fixture.h"

namespace {

// Parameter and LevelParameter ask about whatever texture is bound to GL_TEXTURE_2D, and Uploaded
// leaves its texture bound for them. A test that binds another texture in between reads that one
// instead.
class TexturesTest : public RenderTest {
 protected:
  // Uploads record through a fresh entry; returns the entry.
  TextureEntry Uploaded(int record, bool transparent = false, bool clampable = false) {
    // Installs what the builder holds at this moment, so the record must be added before Uploaded
    // is called.
    InstallTextures();
    TextureEntry entry;
    entry.recordIndex = record;
    entry.transparent = transparent;
    entry.clampable = clampable;
    EXPECT_TRUE(LoadAndUpload(entry));
    EXPECT_NE(entry.glName, 0u);
    EXPECT_TRUE(entry.texels.empty());
    glBindTexture(GL_TEXTURE_2D, entry.glName);
    return entry;
  }
  static GLint LevelParameter(int level, GLenum name) {
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    return value;
  }
  static GLint Parameter(GLenum name) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
  }
};

TEST_F(TexturesTest, OpaquePowerOfTwoTexturesLetTheGLBuildTheMipmaps) {
  int record = AddTexture(64, 7);
  Uploaded(record);
  // An opaque 64 x 64 picture is stored in a format without alpha, which tells this path from the
  // GLU one as clearly as GL_GENERATE_MIPMAP does.
  EXPECT_EQ(LevelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB5);
  EXPECT_EQ(Parameter(GL_GENERATE_MIPMAP), GL_TRUE);
  EXPECT_EQ(LevelParameter(0, GL_TEXTURE_WIDTH), 64);
  EXPECT_EQ(Parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(Parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  EXPECT_EQ(Parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
  EXPECT_EQ(TakeGLErrors(), "");
}

TEST_F(TexturesTest, GluBuildsTheMipmapsOtherwise) {
  struct Case {
    const char* what;
    int width, height;
    bool transparent, autoMipmaps;
  };
  const Case cases[] = {
      {"sides not powers of two", 64, 48, false, true},
      {"transparent", 64, 64, true, true},
      {"no automatic mipmaps", 64, 64, false, false},
  };
  for (const Case& c : cases) {
    // Each pass starts from an empty builder with its own palette, so the record belongs to this
    // case alone.
    textures = PidBuilder();
    textures.AddPalette(RampPalette());
    int record = textures.AddTexture(PlainSpec(c.width, c.height, c.transparent),
                                     std::vector<uint8_t>(c.width * c.height, 3));
    // Only the last case turns this off. The first two leave it on and must reach GLU because of
    // their size or their transparency.
    gAutoGenMipmaps = c.autoMipmaps;
    TextureEntry entry = Uploaded(record, c.transparent);
    // GLU asks for 4 components, which the GL may report as such or as GL_RGBA.
    GLint format = LevelParameter(0, GL_TEXTURE_INTERNAL_FORMAT);
    EXPECT_TRUE(format == 4 || format == GL_RGBA) << c.what << " " << format;
    EXPECT_EQ(Parameter(GL_GENERATE_MIPMAP), GL_FALSE) << c.what;
    // GLU rescales to powers of two and builds every level itself.
    EXPECT_TRUE(IsPowerOfTwo(LevelParameter(0, GL_TEXTURE_HEIGHT))) << c.what;
    // All three pictures are 64 wide, so level 1 must be 32 wide. A missing level would report 0.
    EXPECT_EQ(LevelParameter(1, GL_TEXTURE_WIDTH), 32) << c.what;
    ReleaseTexture(entry);
  }
  EXPECT_EQ(TakeGLErrors(), "");
}

TEST_F(TexturesTest, ClampableTexturesClampAtTheirEdges) {
  Uploaded(AddTexture(8, 1), false, true);
  EXPECT_EQ(Parameter(GL_TEXTURE_WRAP_S), GL_CLAMP);
  EXPECT_EQ(Parameter(GL_TEXTURE_WRAP_T), GL_CLAMP);
}

TEST_F(TexturesTest, LoadAndUploadKeepsAnExistingTexture) {
  TextureEntry entry = Uploaded(AddTexture(8, 1));
  GLuint name = entry.glName;
  EXPECT_TRUE(LoadAndUpload(entry));
  EXPECT_EQ(entry.glName, name);
  // The second LoadAndUpload must return before decoding, otherwise the count would be 2.
  EXPECT_EQ(gTexOther.value, 1);  // decoded once
}

TEST_F(TexturesTest, ReleaseDeletesTheTextureAndFreesTexels) {
  TextureEntry entry = Uploaded(AddTexture(8, 1));
  GLuint name = entry.glName;
  // The upload already emptied the texels, so some are put back. Without them the check for freed
  // texels would pass even if ReleaseTexture left them alone.
  entry.texels.assign(16, 1);
  ReleaseTexture(entry);
  EXPECT_EQ(entry.glName, 0u);
  EXPECT_TRUE(entry.texels.empty());
  EXPECT_FALSE(glIsTexture(name));
}

TEST_F(TexturesTest, WithoutANameFromTheGLTheUploadGivesUpAfterItsRetries) {
  int record = AddTexture(8, 1);
  InstallTextures();
  TextureEntry entry;
  entry.recordIndex = record;
  // Without a current context every GL call is ignored and glGenTextures hands out nothing.
  HeadlessGLTest::TearDown();
  EXPECT_FALSE(LoadAndUpload(entry));
  EXPECT_EQ(entry.glName, 0u);
  EXPECT_TRUE(entry.texels.empty());
  EXPECT_EQ(gTexOther.value, kTextureNameAttempts);  // every retry decodes again
  // Brings the context back, so that the fixture's own TearDown finds the state that SetUp
  // normally leaves.
  HeadlessGLTest::SetUp();
}

TEST_F(TexturesTest, AMaterialWhoseTextureCannotBeDecodedBecomesUntextured) {
  int good = AddTexture(8, 1);
  TextureSpec broken = PlainSpec(8, 8);
  // The record itself exists and has texels; its palette index 9 is what makes the decoding fail.
  broken.palette = 9;
  int bad = textures.AddTexture(broken, std::vector<uint8_t>(64, 1));
  InstallTextures();
  ObjectModel& model = AddModel({good, bad});
  LoadModelTextures(model);
  EXPECT_TRUE(model.materials[0].textured);
  EXPECT_NE(model.materials[0].texture.glName, 0u);
  EXPECT_FALSE(model.materials[1].textured);
  EXPECT_EQ(model.materials[1].texture.glName, 0u);
  // Loading a model's textures also installs the hook through which a released model gives back
  // its GL names.
  EXPECT_EQ(gModelReleaseHook, &ReleaseModelGL);
}

TEST_F(TexturesTest, MaterialsOfTheSamePictureShareOneTextureUntilTheLastIsReleased) {
  int a = AddTexture(8, 1), b = AddTexture(16, 2);
  InstallTextures();
  ObjectModel& first = AddModel({a, b, a});
  ObjectModel& second = AddModel({b, a, a, a});
  // Sharing depends on the flags as well as on the record. Both materials use picture a, yet
  // neither may take the plain texture of a, whose mipmaps or wrap mode differ.
  second.materials[2].texture.transparent = 1;  // another mipmap path
  second.materials[3].texture.clampable = 1;    // other edges
  LoadModelTextures(first);
  LoadModelTextures(second);
  auto name = [](ObjectModel& model, int material) {
    return model.materials[static_cast<size_t>(material)].texture.glName;
  };
  EXPECT_EQ(name(first, 0), name(first, 2));
  EXPECT_EQ(name(first, 0), name(second, 1));
  EXPECT_EQ(name(first, 1), name(second, 0));
  EXPECT_NE(name(first, 0), name(first, 1));
  EXPECT_NE(name(second, 2), name(first, 0));
  EXPECT_NE(name(second, 3), name(first, 0));
  EXPECT_NE(name(second, 2), name(second, 3));
  // The four are a plain, b plain, a transparent and a clampable.
  EXPECT_EQ(SharedTextureCount(), 4);
  // Every material counts as its own decoding, as without sharing.
  EXPECT_EQ(gTexOther.value, 7);
  // This material took over the texture made for the first model, and still has to receive the
  // picture's width.
  EXPECT_EQ(second.materials[0].texture.width, 16);
  EXPECT_TRUE(second.materials[0].texture.texels.empty());

  const GLuint shared = name(first, 0), clamped = name(second, 3);
  // Parameter reads the bound texture, and after loading two models that could be any of them.
  glBindTexture(GL_TEXTURE_2D, clamped);
  EXPECT_EQ(Parameter(GL_TEXTURE_WRAP_S), GL_CLAMP);
  // Gives up the three uses of the first model. Material 1 of the second model still holds picture
  // a, so its name must stay valid.
  ReleaseModelGL(first);
  EXPECT_TRUE(glIsTexture(shared));  // still used by the second model
  EXPECT_EQ(name(first, 0), 0u);
  ReleaseModelGL(second);
  EXPECT_FALSE(glIsTexture(shared));
  EXPECT_FALSE(glIsTexture(clamped));
  EXPECT_EQ(SharedTextureCount(), 0);
  // A new upload after the last release decodes again.
  LoadModelTextures(first);
  // The first model's three materials are counted again: 7 + 3 = 10.
  EXPECT_EQ(gTexOther.value, 10);
  EXPECT_EQ(SharedTextureCount(), 2);
  EXPECT_EQ(TakeGLErrors(), "");
}

}  // namespace

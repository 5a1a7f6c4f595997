// Baking terrain textures: the picture of a quad, the budget of a frame, the recycling of
// textures, and the shadows painted into the pictures.
#include <cmath>

#include "terrain_gl_fixture.h"

namespace {

class BakeTest : public TerrainGLTest {};

// Answers 0 for every node: the texture quads stay as they are while the camera moves.
class KeepEveryNode : public LodVisitor {
 public:
  int Evaluate(TerrainNode&) override { return 0; }
};

TEST_F(BakeTest, ThePoolRecyclesTexturesLastInFirstOutAndDeletesThemAll) {
  TerrainTexture* a = gTexturePool.Acquire();
  TerrainTexture* b = gTexturePool.Acquire();
  ASSERT_NE(a->name, b->name);
  EXPECT_EQ(gTerrainTextureRelease, &ReleaseTerrainTexture);
  GLint format = 0, side = 0;
  glBindTexture(GL_TEXTURE_2D, a->name);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &side);
  EXPECT_EQ(format, GL_RGB5);
  EXPECT_EQ(side, kTerrainTextureSize);
  GLint wrap = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
  gTexturePool.Release(a);
  gTexturePool.Release(b);
  EXPECT_EQ(gTexturePool.Acquire(), b);
  EXPECT_EQ(gTexturePool.Acquire(), a);
  EXPECT_EQ(gTexturePool.all.size(), 2u);
  const GLuint names[2] = {a->name, b->name};
  gTexturePool.Clear();
  EXPECT_FALSE(glIsTexture(names[0]));
  EXPECT_FALSE(glIsTexture(names[1]));
  EXPECT_TRUE(gTexturePool.all.empty());
}

TEST_F(BakeTest, WithoutTerrainLayersThePictureIsUniformlyTheBackground) {
  StartTerrain(Vector3(8, 8, 5));
  auto node = TextureQuad(0, 0, 16, 16);
  Bake(*node);
  EXPECT_FALSE(node->needsBake);
  EXPECT_EQ(gBakesThisFrame, 1);
  TexturePicture picture(*node->texture);
  int off = 0;
  for (int row = 0; row < kTerrainTextureSize; ++row) {
    for (int column = 0; column < kTerrainTextureSize; ++column) {
      off += Near(picture.At(column, row), kBackground) ? 0 : 1;
    }
  }
  EXPECT_EQ(off, 0) << "first texel " << picture.At(0, 0)[0];
  EXPECT_EQ(TakeGLErrors(), "");
}

// Palette index 200 is (200, 55, 100).
const std::array<int, 3> kTileColour{200, 55, 100};

TEST_F(BakeTest, ATileOverAQuarterOfTheQuadFillsThatQuarterOfThePicture) {
  StartTerrain(Vector3(8, 8, 5));
  AddTile(0, 200, 8, 0, 16, 8);  // high x, low y
  InstallTextures();
  auto node = TextureQuad(0, 0, 16, 16);
  Bake(*node);
  TexturePicture picture(*node->texture);
  int wrong = 0;
  for (int row = 0; row < kTerrainTextureSize; ++row) {
    for (int column = 0; column < kTerrainTextureSize; ++column) {
      const bool inTile = column >= 64 && row < 64;
      wrong += Near(picture.At(column, row), inTile ? kTileColour : kBackground) ? 0 : 1;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(Near(picture.At(127, 0), kTileColour));
  EXPECT_TRUE(Near(picture.At(63, 0), kBackground));
  EXPECT_TRUE(Near(picture.At(127, 64), kBackground));
}

// The outermost texels lie on the quad's edges: a tile that leaves a strip of a quarter texel
// free along the left edge does not reach the first column (without the widening it would).
TEST_F(BakeTest, TheOutermostTexelsAreCentredOnTheQuadsEdges) {
  StartTerrain(Vector3(8, 8, 5));
  const float quarterTexel = 16.0f / kTerrainTextureSize / 4;
  AddTile(0, 200, quarterTexel, 0, 16 - quarterTexel, 16);
  InstallTextures();
  auto node = TextureQuad(0, 0, 16, 16);
  Bake(*node);
  TexturePicture picture(*node->texture);
  for (int row : {0, 64, 127}) {
    EXPECT_TRUE(Near(picture.At(0, row), kBackground)) << row;
    EXPECT_TRUE(Near(picture.At(1, row), kTileColour)) << row;
    EXPECT_TRUE(Near(picture.At(126, row), kTileColour)) << row;
    EXPECT_TRUE(Near(picture.At(127, row), kBackground)) << row;
  }
}

TEST_F(BakeTest, LaterLayersPaintOverEarlierOnesAndTouchingOrSmallTilesFollowTheRules) {
  StartTerrain(Vector3(8, 8, 5));
  AddTile(5, 200, 0, 0, 16, 16);  // the upper layer, over the whole quad
  AddTile(-3, 40, 0, 0, 16, 16);  // the lower layer, hidden
  // Too small for a quad of 16 (bounds radius 24): 128 / 24 x radius < 5.
  AddTile(7, 90, 10, 10, 10.6f, 10.6f);
  InstallTextures();
  auto node = TextureQuad(0, 0, 16, 16);
  Bake(*node);
  TexturePicture picture(*node->texture);
  EXPECT_TRUE(Near(picture.At(20, 20), kTileColour));
  EXPECT_TRUE(Near(picture.At(83, 83), kTileColour));  // under the small tile
  // The small tile is drawn into a quad of its own size.
  auto small = TextureQuad(10, 10, 11, 11);
  Bake(*small);
  TexturePicture smallPicture(*small->texture);
  EXPECT_TRUE(Near(smallPicture.At(30, 30), {90, 165, 45}));
}

TEST_F(BakeTest, AnObjectWhoseCircleOnlyTouchesTheQuadsCircleIsDrawn) {
  StartTerrain(Vector3(8, 8, 5));
  auto node = TextureQuad(0, 0, 16, 16);
  SceneObject& tile = AddTile(0, 200, -1, -1, 1, 1);
  InstallTextures();
  // Move the tile to the left until the circles touch, to the last bit.
  const float reach = node->radius2D + tile.bounds.radius;
  float x = 8 - reach;
  while (std::fabs(x - 8) > reach) x = std::nextafter(x, 8.0f);
  tile.position = Vector3(x, 8, 0);
  tile.ComputeBounds();
  // The tile lies outside the picture: whether it was drawn shows in its display-list call.
  auto drawsTheTile = [&] {
    node->needsBake = true;
    gBakesThisFrame = 0;
    gGLCalls.Start();
    Bake(*node);
    gGLCalls.Stop();
    return gGLCalls.Count("glCallList") == 1;
  };
  EXPECT_TRUE(drawsTheTile());
  tile.position = Vector3(x - 0.01f, 8, 0);
  tile.ComputeBounds();
  EXPECT_FALSE(drawsTheTile());
}

// The texture quads of a subtree that hold a texture, and those of them still to bake.
class Textured {
 public:
  int quads = 0, pending = 0;
  const TerrainNode* firstPending = nullptr;

  explicit Textured(const TerrainNode& root) { Add(root); }

 private:
  void Add(const TerrainNode& node) {
    if (node.texture) {
      ++quads;
      if (node.needsBake) {
        ++pending;
        if (!firstPending) firstPending = &node;
      }
    }
    if (node.isLeaf) return;
    for (const TerrainNode* child : node.children) Add(*child);
  }
};

TEST_F(BakeTest, NineBakesPerFrameTheTenthWaitsForTheNextFrame) {
  StartTerrain(Vector3(8, 8, 5));
  gBakesThisFrame = 0;
  UpdateTextures(*gTerrainRoot, gTextureLod);
  const Textured first(*gTerrainRoot);
  ASSERT_GE(first.quads, 10);
  EXPECT_EQ(first.quads - first.pending, kBakeBudget);
  EXPECT_EQ(gBakesThisFrame, first.quads);  // every request is counted
  const TerrainNode* tenth = first.firstPending;
  ASSERT_NE(tenth, nullptr);

  gBakesThisFrame = 0;
  UpdateTextures(*gTerrainRoot, gTextureLod);
  EXPECT_FALSE(tenth->needsBake);
  EXPECT_TRUE(Near(TexturePicture(*tenth->texture).At(64, 64), kBackground));
  const Textured second(*gTerrainRoot);
  EXPECT_EQ(second.quads, first.quads);
  EXPECT_EQ(second.pending, std::max(0, first.pending - kBakeBudget));
  EXPECT_EQ(gTexturePool.all.size(), static_cast<size_t>(first.quads));
}

TEST_F(BakeTest, AQuadLeavingAndReenteringTheRangeBakesAgainWithARecycledTexture) {
  StartTerrain(Vector3(8, 8, 5));
  TerrainNode node(0, 0, 16, 16, 9, nullptr);
  node.isTextureLeaf = true;
  node.UpdateBounds();
  KeepEveryNode keep;
  UpdateTextures(node, keep);
  ASSERT_NE(node.texture, nullptr);
  EXPECT_FALSE(node.needsBake);
  TerrainTexture* first = node.texture;

  // Out of range: the range sphere (250) no longer meets the bounds (radius 24).
  LookFrom(Vector3(8, 300, 5));
  UpdateTextures(node, keep);
  EXPECT_EQ(node.texture, nullptr);
  ASSERT_EQ(gTexturePool.free.size(), 1u);

  // Spoil the picture, so that only a new bake brings the background back.
  std::vector<uint8_t> black(kTerrainTextureSize * kTerrainTextureSize * 3, 0);
  glBindTexture(GL_TEXTURE_2D, first->name);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kTerrainTextureSize, kTerrainTextureSize, GL_RGB,
                  GL_UNSIGNED_BYTE, black.data());

  LookFrom(Vector3(8, 200, 5));
  gBakesThisFrame = 0;
  UpdateTextures(node, keep);
  EXPECT_EQ(node.texture, first);
  EXPECT_EQ(gTexturePool.all.size(), 1u);
  EXPECT_TRUE(gTexturePool.free.empty());
  EXPECT_EQ(gBakesThisFrame, 1);
  EXPECT_TRUE(Near(TexturePicture(*first).At(10, 10), kBackground));
}

TEST_F(BakeTest, MarkDirtyMarksTheTexturedQuadsOfTheSubtree) {
  StartTerrain(Vector3(8, 8, 5));
  for (int frame = 0; frame < 20; ++frame) {
    gBakesThisFrame = 0;
    UpdateTextures(*gTerrainRoot, gTextureLod);
  }
  ASSERT_EQ(Textured(*gTerrainRoot).pending, 0);
  gTerrainRoot->MarkDirty();
  const Textured marked(*gTerrainRoot);
  EXPECT_EQ(marked.pending, marked.quads);
}

// ---- Shadows ----------------------------------------------------------------------------------

class ShadowTest : public TerrainGLTest {
 protected:
  // A flat terrain at height 1, a quad over (0, 0)-(32, 32) and a caster whose triangle is 10
  // above its foot at (16, 12): its shadow falls around (2, 22).
  void SetUp() override {
    TerrainGLTest::SetUp();
    if (HasFatalFailure()) return;
    StartTerrain(Vector3(16, 0, 5));
    gLightDir = Vector3(-0.7f, 0.5f, -0.5f);
    caster = &AddCaster(foot, 10);
    node = TextureQuad(0, 0, 32, 32);
    gShadowsBaked = true;
  }
  void TearDown() override {
    node.reset();
    TerrainGLTest::TearDown();
  }

  std::array<int, 3> TexelAt(float x, float y) {
    TexturePicture picture(*node->texture);
    std::array<int, 2> texel = TexelOf(*node, x, y);
    return picture.At(texel[0], texel[1]);
  }

  const Vector3 foot{16, 12, 1};
  SceneObject* caster = nullptr;
  std::unique_ptr<TerrainNode> node;
};

const std::array<int, 3> kShadowed{102, 102, 102};  // 0.8 halved

TEST_F(ShadowTest, APointTenAboveThePlaneShadowsFourteenTowardsMinusXAndTenTowardsPlusY) {
  Bake(*node);
  EXPECT_TRUE(Near(TexelAt(foot.x - 14, foot.y + 10), kShadowed));
  EXPECT_TRUE(Near(TexelAt(foot.x, foot.y), kBackground));
  EXPECT_TRUE(Near(TexelAt(foot.x + 14, foot.y - 10), kBackground));
  EXPECT_TRUE(Near(TexelAt(foot.x - 10, foot.y + 14), kBackground));
  EXPECT_EQ(TakeGLErrors(), "");
}

TEST_F(ShadowTest, CastersUpToTheShadowDistanceFromTheCameraCast) {
  struct Case {
    float cameraHeight;
    bool casts;
  };
  // The camera straight above the foot, 1250 and 1250.5 units away.
  for (Case c : {Case{1251, true}, Case{1251.5f, false}}) {
    gCameraPos = Vector3(foot.x, foot.y, c.cameraHeight);
    node->needsBake = true;
    gBakesThisFrame = 0;
    Bake(*node);
    EXPECT_EQ(Near(TexelAt(foot.x - 14, foot.y + 10), kShadowed), c.casts) << c.cameraHeight;
  }
}

TEST_F(ShadowTest, ObjectsThatCastNoShadowOrLieOutsideTheLightsCylinderAreSkipped) {
  auto bake = [&] {
    node->needsBake = true;
    gBakesThisFrame = 0;
    return FeedbackPolygons([&] { Bake(*node); });
  };
  const int withCaster = bake();
  caster->castsShadow = false;
  const int areaFillsOnly = bake();
  EXPECT_EQ(withCaster, areaFillsOnly + 1);
  node->needsBake = true;
  gBakesThisFrame = 0;
  Bake(*node);
  EXPECT_TRUE(Near(TexelAt(foot.x - 14, foot.y + 10), kBackground));
  // A caster far off the light's cylinder through the quad.
  caster->castsShadow = true;
  caster->position = Vector3(200, 12, 1);
  caster->ComputeBounds();
  EXPECT_EQ(bake(), areaFillsOnly);
}

TEST_F(ShadowTest, AHorizontalLightSkipsTheShadowStep) {
  gLightDir = Vector3(-1, 0, 0);
  Bake(*node);
  EXPECT_TRUE(Near(TexelAt(foot.x - 14, foot.y + 10), kBackground));
  EXPECT_TRUE(Near(TexelAt(foot.x, foot.y), kBackground));
  EXPECT_EQ(TakeGLErrors(), "");
}

}  // namespace

// The terrain mesh and outline, and the refinement step with its alpha-bits check, drawn in one
// context (the window's and the off-screen buffer's at once).
// The fixture comes first: it asks GL/gl.h for the framebuffer-object prototypes.
#include "terrain_gl_fixture.h"

namespace {

class TerrainMeshTest : public TerrainGLTest {
 protected:
  // One frame of the terrain in a single context: refinement and baking, then the mesh under
  // the camera's matrices.
  void Frame() {
    RefineTerrain();
    glViewport(0, 0, Width(), Height());
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    LoadCameraMatrices();
    DrawTerrainMesh();
    glDisable(GL_DEPTH_TEST);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      gBakesThisFrame = 0;
      Frame();
    }
  }
  // Pixels of the lower half of the picture for which test(r, g, b) holds.
  template <typename Test>
  int CountLowerHalf(Test test) {
    std::vector<uint8_t> rgba(static_cast<size_t>(Width()) * Height() * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, Width(), Height(), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int count = 0;
    for (int y = 0; y < Height() / 2; ++y) {
      for (int x = 0; x < Width(); ++x) {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * Width() + x) * 4];
        count += test(p[0], p[1], p[2]) ? 1 : 0;
      }
    }
    return count;
  }
};

TEST_F(TerrainMeshTest, ALeafFanHasAVertexForEverySplitEdge) {
  StartTerrain(Vector3(8, -20, 30));
  gCameraPitch = 45;  // looking down
  UpdateFrustums();
  LoadCameraMatrices();
  TerrainNode leaf(0, 0, 16, 16, 9, nullptr);
  leaf.UpdateBounds();
  struct Case {
    bool edges[4];
    int triangles;
  };
  for (Case c : {Case{{false, false, false, false}, 4}, Case{{true, false, true, false}, 6},
                 Case{{true, true, true, true}, 8}}) {
    for (int i = 0; i < 4; ++i) leaf.edgeSplit[i] = c.edges[i];
    gTerrainQuadsDrawn = 0;
    EXPECT_EQ(FeedbackPolygons([&] { DrawMesh(leaf); }), c.triangles);
    EXPECT_EQ(gTerrainQuadsDrawn, 1);
  }
  // The top side is the front face: culling back faces keeps every triangle.
  glEnable(GL_CULL_FACE);
  EXPECT_EQ(FeedbackPolygons([&] { DrawMesh(leaf); }), 8);
  glDisable(GL_CULL_FACE);
}

TEST_F(TerrainMeshTest, ATextureQuadBindsItsTextureAndSpansItWithTheTexturePlanes) {
  StartTerrain(Vector3(8, -20, 30));
  TerrainNode quad(4, 8, 20, 40, 9, nullptr);
  quad.UpdateBounds();
  quad.isTextureLeaf = true;
  quad.texture = gTexturePool.Acquire();
  gTerrainQuadsDrawn = gTextureQuadsDrawn = 0;
  DrawMesh(quad);
  EXPECT_EQ(gTerrainQuadsDrawn, 1);
  EXPECT_EQ(gTextureQuadsDrawn, 1);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), quad.texture->name);
  float s[4], t[4];
  glGetTexGenfv(GL_S, GL_OBJECT_PLANE, s);
  glGetTexGenfv(GL_T, GL_OBJECT_PLANE, t);
  EXPECT_FLOAT_EQ(s[0] * 4 + s[3], 0);
  EXPECT_FLOAT_EQ(s[0] * 20 + s[3], 1);
  EXPECT_FLOAT_EQ(t[1] * 8 + t[3], 0);
  EXPECT_FLOAT_EQ(t[1] * 40 + t[3], 1);
  EXPECT_EQ(s[1], 0);
  EXPECT_EQ(t[0], 0);
}

// Palette index 220 is (220, 35, 110).
bool TileColoured(int r, int g, int b) {
  return std::abs(r - 220) < 12 && std::abs(g - 35) < 12 && std::abs(b - 110) < 12;
}
bool Cyan(int r, int g, int b) {
  return r < 40 && g > 215 && b > 215;
}

TEST_F(TerrainMeshTest, TheGroundShowsTheBakedLayersAndTheOutlineDrawsCyanLines) {
  StartTerrain(Vector3(8, 8, 5));
  AddTile(0, 220, -300, -300, 300, 300);
  InstallTextures();
  Frames(30);
  // Every pixel of the ground but the rows by the horizon, beyond the range: no seam between
  // the quads.
  const int ground = Width() * Height() / 2;
  EXPECT_GE(CountLowerHalf(TileColoured), ground - 4 * Width());
  EXPECT_EQ(CountLowerHalf(Cyan), 0);
  EXPECT_GT(gTerrainQuadsTotal, 0);
  EXPECT_GT(gTerrainQuadsDrawn, 0);
  EXPECT_GT(gTextureQuadsDrawn, 0);
  EXPECT_GE(gTextureLeaves, gTextureQuadsDrawn);

  gDrawOutline = true;
  const int drawn = gTerrainQuadsDrawn;
  Frame();
  EXPECT_GT(CountLowerHalf(Cyan), ground / 50);
  EXPECT_EQ(gTerrainQuadsDrawn, drawn);  // the outline pass's count, the same view
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_EQ(TakeGLErrors(), "");
}

// The terrain quad under the point (x, y) that holds a texture, or null.
const TerrainNode* TexturedQuadAt(const TerrainNode& node, float x, float y) {
  if (x < node.minX || x >= node.maxX || y < node.minY || y >= node.maxY) return nullptr;
  if (node.texture) return &node;
  if (node.isLeaf) return nullptr;
  for (const TerrainNode* child : node.children) {
    if (const TerrainNode* found = TexturedQuadAt(*child, x, y)) return found;
  }
  return nullptr;
}

TEST_F(TerrainMeshTest, ShadowsAreBakedOnlyIntoABufferOfEightAlphaBits) {
  struct Case {
    GLenum format;
    bool shadowed;
  };
  for (Case c : {Case{GL_RGBA8, true}, Case{GL_RGBA4, false}, Case{GL_RGB8, false}}) {
    ResetTerrainDrawing();
    BindFramebuffer(c.format);
    StartTerrain(Vector3(8, 8, 5));
    ObjectModel& model = AddModel({-1});
    AddTriangle(model, 0, Vector3(-1, -1, 10), Vector3(1, -1, 10), Vector3(0, 1.5f, 10));
    Place(model, Vector3(16, 12, 1));
    gShadows = true;
    Frames(20);
    EXPECT_EQ(gShadowsBaked, c.shadowed) << c.format;
    const TerrainNode* quad = TexturedQuadAt(*gTerrainRoot, 2, 22);
    ASSERT_NE(quad, nullptr);
    ASSERT_FALSE(quad->needsBake);
    TexturePicture picture(*quad->texture);
    std::array<int, 2> texel = TexelOf(*quad, 2, 22.2f);
    const bool darker = picture.At(texel[0], texel[1])[0] < kBackgroundByte - 2 * kFiveBitStep;
    EXPECT_EQ(darker, c.shadowed) << c.format << " " << picture.At(texel[0], texel[1])[0];
    ResetScene();
  }
}

TEST_F(TerrainMeshTest, TogglingShadowsMarksEveryTexturedQuadAndTheBakesSpreadOverFrames) {
  StartTerrain(Vector3(8, 8, 5));
  gShadows = true;
  Frames(30);
  EXPECT_TRUE(gShadowsBaked);
  EXPECT_EQ(gBakesThisFrame, 0);
  gShadows = false;
  gBakesThisFrame = 0;
  Frame();
  EXPECT_FALSE(gShadowsBaked);
  EXPECT_EQ(gTexturedQuads, static_cast<int>(gTexturePool.all.size() - gTexturePool.free.size()));
  ASSERT_GT(gTexturedQuads, kBakeBudget);
  EXPECT_EQ(gBakesThisFrame, gTexturedQuads);  // every one asked, nine done
  gBakesThisFrame = 0;
  Frame();
  EXPECT_EQ(gBakesThisFrame, gTexturedQuads - kBakeBudget);
}

}  // namespace

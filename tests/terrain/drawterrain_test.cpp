// The terrain's step of every frame with the real off-screen buffer (a second EGL context that
// shares with the test's): "Freeze Update", picking, the height field following the camera, the
// alpha bits of the buffer, and whole frames of bad input through DrawScene.
// The fixture comes first: it asks GL/gl.h for the framebuffer-object prototypes.
#include "terrain_gl_fixture.h"

#include "glsupport/glsupport.h"
#include "pbuffer_fixture.h"

namespace {

class DrawTerrainTest : public TerrainGLTest {
 protected:
  HeadlessEGLPlatform eglPlatform;

  void SetUp() override {
    TerrainGLTest::SetUp();
    if (HasFatalFailure()) return;
    framebuffer.reset();  // the window draws into its own surface here
    StartBuffer(GL_RGBA8);
  }
  void TearDown() override {
    ResetTerrainDrawing();
    StopOffscreenBuffer();
    TerrainGLTest::TearDown();
  }
  void StartBuffer(GLenum format) {
    gPBuffer.colorFormat = format;
    ASSERT_TRUE(StartOffscreenBuffer(eglPlatform));
    gTerrainDrawHook = DrawTerrain;
  }
  void StopBuffer() {
    ResetTerrainDrawing();
    StopOffscreenBuffer();
    gPBuffer.colorFormat = GL_RGBA8;
  }

  // The terrain on around the camera at camera, looking along +y.
  static void StartTerrainAt(Vector3 camera) {
    LookFrom(camera);
    gTerrainEnabled = true;
    InitTerrain();
  }

  // One frame as RenderFrame draws it, in the window's context.
  void Frame() {
    glViewport(0, 0, Width(), Height());
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    LoadCameraMatrices();
    DrawScene();
    glDisable(GL_DEPTH_TEST);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }
};

// What "Freeze Update" must leave alone: the nodes with their flags and textures, and the pool.
class TreeState {
 public:
  class Node {
   public:
    const TerrainNode* node;
    bool isLeaf, isTextureLeaf, needsBake;
    const TerrainTexture* texture;
    bool operator==(const Node&) const = default;
  };
  std::vector<Node> nodes;
  size_t poolSize = 0, freeTextures = 0;
  int quadsTotal = 0, textureLeaves = 0, texturedQuads = 0;

  TreeState() {
    Add(*gTerrainRoot);
    poolSize = gTexturePool.all.size();
    freeTextures = gTexturePool.free.size();
    quadsTotal = gTerrainQuadsTotal;
    textureLeaves = gTextureLeaves;
    texturedQuads = gTexturedQuads;
  }
  bool operator==(const TreeState&) const = default;

 private:
  void Add(const TerrainNode& node) {
    nodes.push_back({&node, node.isLeaf, node.isTextureLeaf, node.needsBake, node.texture});
    if (node.isLeaf) return;
    for (const TerrainNode* child : node.children) Add(*child);
  }
};

TEST_F(DrawTerrainTest, FreezeUpdateKeepsTheTreeTexturesAndStatisticsButTheBakeCountReadsZero) {
  StartTerrainAt(Vector3(8, 8, 5));
  Frames(30);
  ASSERT_EQ(gBakesThisFrame, 0);  // steady
  Frame();
  const size_t poolSize = gTexturePool.all.size();

  gFreezeUpdate = true;
  gTerrainRoot->MarkDirty();  // would bake nine quads in an unfrozen frame
  const TreeState dirty;
  LookFrom(Vector3(60, 40, 5));  // would refine elsewhere
  Frames(3);
  EXPECT_TRUE(TreeState() == dirty);
  EXPECT_EQ(gBakesThisFrame, 0);
  EXPECT_GT(gTerrainQuadsDrawn, 0);  // still culled and drawn
  EXPECT_EQ(gTexturePool.all.size(), poolSize);

  gFreezeUpdate = false;
  Frame();
  EXPECT_GT(gBakesThisFrame, 0);
  EXPECT_FALSE(TreeState() == dirty);
  EXPECT_EQ(TakeGLErrors(), "");
}

TEST_F(DrawTerrainTest, WhilePickingTheTerrainIsDrawnButNotUpdated) {
  StartTerrainAt(Vector3(8, 8, 5));
  Frames(2);
  gTerrainRoot->MarkDirty();
  const TreeState before;
  gPicking = true;
  LookFrom(Vector3(60, 40, 5));
  Frame();
  gPicking = false;
  EXPECT_TRUE(TreeState() == before);
  EXPECT_EQ(gBakesThisFrame, 0);
  EXPECT_GT(gTerrainQuadsDrawn, 0);
}

TEST_F(DrawTerrainTest, TheHeightFieldFollowsTheCameraEvenWhenFrozen) {
  StartTerrainAt(Vector3(8, 8, 5));
  Frame();
  const Vector3 origin = gHeightGrid.origin;
  gFreezeUpdate = true;
  LookFrom(Vector3(8 + 409, 8, 5));  // within a fifth of the side (409.6) of the centre
  Frame();
  EXPECT_EQ(gHeightGrid.origin.x, origin.x);
  LookFrom(Vector3(8 + 410, 8, 5));
  Frame();
  EXPECT_EQ(gHeightGrid.origin.x, 418 - kHeightGridExtent / 2);
  EXPECT_EQ(gHeightGrid.origin.y, origin.y);
}

TEST_F(DrawTerrainTest, OnlyABufferOfEightAlphaBitsBakesShadows) {
  for (GLenum format : {GL_RGBA8, GL_RGBA4, GL_RGB8}) {
    StopBuffer();
    StartBuffer(format);
    StartTerrainAt(Vector3(8, 8, 5));
    gShadows = true;
    Frame();
    EXPECT_EQ(gShadowsBaked, format == GL_RGBA8) << format;
  }
}

TEST_F(DrawTerrainTest, BadInputDrawsWholeFramesWithoutAGLError) {
  struct Case {
    const char* name;
    bool hugeTile;
    Vector3 light;
  };
  for (Case c : {Case{"no terrain layers", false, Vector3(-0.7f, 0.5f, -0.5f)},
                 Case{"one huge layer tile", true, Vector3(-0.7f, 0.5f, -0.5f)},
                 Case{"horizontal light", true, Vector3(0.6f, -0.8f, 0)}}) {
    ResetTerrainDrawing();
    ResetScene();
    StartTerrainAt(Vector3(8, 8, 5));
    ObjectModel& model = AddModel({-1});
    AddTriangle(model, 0, Vector3(-1, -1, 10), Vector3(1, -1, 10), Vector3(0, 1.5f, 10));
    Place(model, Vector3(16, 12, 1));
    if (c.hugeTile) {
      AddTile(0, 220, -1e6f, -1e6f, 1e6f, 1e6f);
      InstallTextures();
    }
    gLightDir = c.light;
    gShadows = true;
    Frames(20);
    EXPECT_EQ(TakeGLErrors(), "") << c.name;
    EXPECT_GT(gTerrainQuadsDrawn, 0) << c.name;
    // The ground in front of the camera: the tile's colour, or the grey background.
    const std::array<uint8_t, 4> ground = ReadPixel(Width() / 2, 8);
    if (c.hugeTile) {
      EXPECT_GT(ground[0], ground[1] + 60) << c.name;
    } else {
      EXPECT_EQ(ground[0], ground[1]) << c.name;
      EXPECT_GT(ground[0], 100) << c.name;
    }
  }
}

}  // namespace

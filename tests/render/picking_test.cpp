// Picking: the nearest hit record, through the GL's selection mode and on written buffers.
#include "render_fixture.h"

namespace {

constexpr unsigned kUnset = 777;

class PickingTest : public RenderTest {
 protected:
  PickingTest() : RenderTest(64, 48) {}

  // A front-facing square of two triangles across x and z at distance y from the camera at the
  // origin (which looks along +y).
  SceneObject& Square(float y, float half = 1) {
    ObjectModel& model = AddModel({-1});
    AddTriangle(model, 0, {-half, 0, -half}, {half, 0, -half}, {half, 0, half});
    AddTriangle(model, 0, {-half, 0, -half}, {half, 0, half}, {-half, 0, half});
    return Place(model, {0, y, 0});
  }
  bool PickCentre() { return Pick(Width() / 2, Height() / 2); }
  bool Pick(int x, int y) {
    names[0] = names[1] = kUnset;
    return PickObject(x, y, names);
  }
  void SetUp() override {
    RenderTest::SetUp();
    LookFrom({0, 0, 0});
  }

  unsigned names[2] = {kUnset, kUnset};
};

TEST_F(PickingTest, TheFrontOfTwoObjectsIsPickedWithItsTriangle) {
  SceneObject& back = Square(20, 16);
  SceneObject& front = Square(10);
  ASSERT_TRUE(PickCentre());
  EXPECT_EQ(names[0], static_cast<unsigned>(front.id));
  // The centre lies on the shared diagonal; a pixel right of the centre and below it lies in
  // triangle 0, one left and above in triangle 1.
  ASSERT_TRUE(Pick(Width() / 2 + 3, Height() / 2 + 3));
  EXPECT_EQ(names[0], static_cast<unsigned>(front.id));
  EXPECT_EQ(names[1], 0u);
  ASSERT_TRUE(Pick(Width() / 2 - 3, Height() / 2 - 3));
  EXPECT_EQ(names[1], 1u);
  // Beside the small square only the large one is under the cursor.
  ASSERT_TRUE(Pick(4, 4));
  EXPECT_EQ(names[0], static_cast<unsigned>(back.id));
}

TEST_F(PickingTest, OfTwoTrianglesAtTheSameDepthTheLaterOneWins) {
  ObjectModel& model = AddModel({-1});
  for (int i = 0; i < 2; ++i) AddTriangle(model, 0, {-1, 0, -1}, {1, 0, -1}, {0, 0, 1});
  SceneObject& object = Place(model, {0, 10, 0});
  ASSERT_TRUE(PickCentre());
  EXPECT_EQ(names[0], static_cast<unsigned>(object.id));
  EXPECT_EQ(names[1], 1u);
}

TEST_F(PickingTest, NothingUnderTheCursorIsNoHit) {
  Square(10);
  EXPECT_FALSE(Pick(1, 1));
  EXPECT_EQ(names[0], kUnset);
}

TEST_F(PickingTest, AnUnnamedHitInFrontIsNoHit) {
  Square(10);
  // The terrain draws without names; here a wall in front of the square.
  gTerrainDrawHook = [] {
    glBegin(GL_TRIANGLES);
    glVertex3f(-5, 5, -5);
    glVertex3f(5, 5, -5);
    glVertex3f(0, 5, 5);
    glEnd();
  };
  EXPECT_FALSE(PickCentre());
  EXPECT_EQ(names[0], kUnset);
}

TEST_F(PickingTest, TheSkyDoesNotHideObjectsFromThePick) {
  int record = AddTexture(8, 1);
  InstallTextures();
  gSkyTexture = std::make_unique<TextureEntry>();
  gSkyTexture->recordIndex = record;
  // The cloud plane hangs 10 units above the camera: the square, 40 units away and 20 up, lies
  // behind it along the ray.
  SceneObject& high = Square(40, 2);
  high.position.z = 20;
  high.ComputeBounds();
  gCameraPitch = -26.565f;  // looking at the square's centre
  ASSERT_TRUE(PickCentre());
  EXPECT_EQ(names[0], static_cast<unsigned>(high.id));
}

TEST_F(PickingTest, PickingLeavesTheMatricesAndModeAsItFoundThem) {
  Square(10);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, -1, 1);
  float before[16], after[16];
  glGetFloatv(GL_PROJECTION_MATRIX, before);
  glMatrixMode(GL_MODELVIEW);
  PickCentre();
  glGetFloatv(GL_PROJECTION_MATRIX, after);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(before[i], after[i]);
  GLint mode = 0, renderMode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glGetIntegerv(GL_RENDER_MODE, &renderMode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  EXPECT_EQ(renderMode, GL_RENDER);
  EXPECT_FALSE(gPicking);
  EXPECT_FALSE(gSceneObjects[0]->model->listBuilt);
}

TEST_F(PickingTest, AnOverflowingPickKeepsTheNearestRecordWritten) {
  // Far more triangles under the cursor than records fit; the nearest comes first.
  ObjectModel& model = AddModel({-1});
  const int count = static_cast<int>(kSelectBufferSize);
  for (int i = 0; i < count; ++i) {
    float y = 10 + 0.01f * i;
    AddTriangle(model, 0, {-1, y, -1}, {1, y, -1}, {0, y, 1});
  }
  SceneObject& object = Place(model, {0, 0, 0});
  ASSERT_TRUE(PickCentre());
  EXPECT_EQ(names[0], static_cast<unsigned>(object.id));
  EXPECT_EQ(names[1], 0u);
}

// Hit records: name count, minimum depth, maximum depth, names.
TEST(NearestHitNamesTest, SmallestMinimumDepthWinsAndALaterEqualOne) {
  const uint32_t buffer[] = {2, 500, 600, 7, 0,  //
                             2, 300, 900, 8, 4,  //
                             2, 300, 310, 9, 5};
  unsigned names[2] = {kUnset, kUnset};
  ASSERT_TRUE(NearestHitNames(buffer, std::size(buffer), 3, names));
  EXPECT_EQ(names[0], 9u);
  EXPECT_EQ(names[1], 5u);
}

TEST(NearestHitNamesTest, ANearestRecordWithoutNamesIsNoHit) {
  const uint32_t buffer[] = {2, 500, 600, 7, 0,  //
                             0, 100, 100,        // sky or terrain
                             2, 300, 310, 9, 5};
  unsigned names[2] = {kUnset, kUnset};
  EXPECT_FALSE(NearestHitNames(buffer, std::size(buffer), 3, names));
  EXPECT_EQ(names[0], kUnset);
  EXPECT_EQ(names[1], kUnset);
}

TEST(NearestHitNamesTest, DepthsCompareUnsigned) {
  const uint32_t buffer[] = {2, 0xFFFFFF00u, 0xFFFFFF00u, 1, 1, 2, 0x7FFFFFFFu, 0x80000000u, 2, 3};
  unsigned names[2];
  ASSERT_TRUE(NearestHitNames(buffer, std::size(buffer), 2, names));
  EXPECT_EQ(names[0], 2u);
}

TEST(NearestHitNamesTest, OverflowTakesTheWholeRecordsWritten) {
  // The last record was cut off after its first name.
  const uint32_t buffer[] = {2, 50, 60, 1, 1, 2, 40, 45, 2, 2, 2, 10, 11, 3};
  unsigned names[2];
  ASSERT_TRUE(NearestHitNames(buffer, std::size(buffer), -1, names));
  EXPECT_EQ(names[0], 2u);
  // A header cut off, and an absurd name count, end the walk as well.
  const uint32_t cut[] = {2, 50, 60, 1, 1, 2, 40};
  ASSERT_TRUE(NearestHitNames(cut, std::size(cut), -1, names));
  EXPECT_EQ(names[0], 1u);
  const uint32_t absurd[] = {2, 50, 60, 1, 1, 0xFFFFFFFFu, 1, 1};
  ASSERT_TRUE(NearestHitNames(absurd, std::size(absurd), 2, names));
  EXPECT_EQ(names[0], 1u);
}

TEST(NearestHitNamesTest, NoRecordsAndOneNameRecords) {
  unsigned names[2] = {kUnset, kUnset};
  const uint32_t one[] = {1, 5, 5, 42};
  EXPECT_FALSE(NearestHitNames(one, 0, 0, names));
  ASSERT_TRUE(NearestHitNames(one, std::size(one), 1, names));
  EXPECT_EQ(names[0], 42u);
  EXPECT_EQ(names[1], 0xFFFFFFFFu);
}

}  // namespace

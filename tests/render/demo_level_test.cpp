// The demo level: written as the game lays out a level, it loads without a message and holds
// what the viewer's features need to be seen.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core/core.h"
#include "demolevel.h"
#include "level/level.h"
#include "platform/platform.h"
#include "render/texels.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "texture_fixture.h"

namespace {

class DemoLevelTest : public ::testing::Test {
 protected:
  // The level in a folder of the test's own: CTest runs the cases at the same time.
  void SetUp() override {
    const std::string folder = TestFileName("");
    std::string error;
    ASSERT_TRUE(WriteDemoLevel(folder, error)) << error;
    SetPlatform(&platform);
    ResetScene();
    ResetCounters();
    UseLevelFiles(folder, kDemoLevelName);
    InitModels();
  }
  void TearDown() override {
    ResetScene();
    pid.Clear();
    grf.Clear();
    SetPlatform(nullptr);
  }

  static std::vector<const SceneObject*> Named(const std::string& name) {
    std::vector<const SceneObject*> found;
    for (const SceneObject* object : gSceneObjects) {
      if (object->name == name) found.push_back(object);
    }
    return found;
  }
  static Vector3 Normal(const ObjectModel& model, const ObjectTriangle& triangle) {
    Vector3 a = model.vertices[triangle.corners[0]].Position();
    Vector3 b = model.vertices[triangle.corners[1]].Position();
    Vector3 c = model.vertices[triangle.corners[2]].Position();
    return Cross(b - a, c - a);
  }

  HeadlessPlatform platform;
};

TEST_F(DemoLevelTest, LoadsWithoutAMessageAndStartsThePlayerLookingAtTheScene) {
  EXPECT_TRUE(platform.boxes.empty()) << platform.boxes[0].text;
  EXPECT_EQ(gCameraPos, kDemoPlayerStart);
  EXPECT_EQ(gCameraYaw, 0);
  EXPECT_NEAR(Length(gLightDir), 1, 1e-4f);
  EXPECT_LT(gLightDir.z, -0.5f);  // from high up
  ASSERT_NE(gSkyTexture, nullptr);
  std::set<std::string> names;
  for (const SceneObject* object : gSceneObjects) {
    names.insert(object->name);
    // Everything stands in front of the player, but the outcrops that shape the ground behind.
    if (object->name != "Sky" && object->name != "Outcrop") {
      EXPECT_GT(object->position.y, kDemoPlayerStart.y + 8) << object->name;
    }
  }
  for (const char* name :
       {"House", "Tower", "Rock", "Tree", "Bush", "Monument", "Outcrop", "Sky"}) {
    EXPECT_TRUE(names.count(name)) << name;
  }
}

TEST_F(DemoLevelTest, EveryTextureDecodesAndFoliageHasCutOuts) {
  int textured = 0, cutOuts = 0;
  auto check = [&](const TextureEntry& texture, const std::string& what) {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(GetTexels(texture.recordIndex, width, height, rgba)) << what;
    size_t clear = 0;
    for (size_t i = 3; i < rgba.size(); i += 4) clear += rgba[i] == 0;
    EXPECT_EQ(clear > 0, texture.transparent != 0) << what;
    // A cut-out texture keeps most of its texels, and gaps between them.
    if (texture.transparent) {
      EXPECT_GT(clear, rgba.size() / 4 / 5) << what;
      EXPECT_LT(clear, rgba.size() / 4 * 4 / 5) << what;
      ++cutOuts;
    }
    ++textured;
  };
  for (const auto& model : gModelList) {
    for (const ObjectMaterial& material : model->materials) {
      if (material.textured) check(material.texture, model->name + " " + material.name);
    }
  }
  check(*gSkyTexture, "sky");
  EXPECT_GE(textured, 10);
  EXPECT_GE(cutOuts, 3);  // leaves, bush, path
}

TEST_F(DemoLevelTest, ObjectsShowTheFeaturesOfTheDrawing) {
  ASSERT_EQ(Named("Monument").size(), 1u);
  const ObjectModel& monument = *Named("Monument")[0]->model;
  EXPECT_FALSE(monument.materials[0].textured);

  for (const SceneObject* bush : Named("Bush")) {
    EXPECT_TRUE(bush->alwaysFace);
    EXPECT_FALSE(bush->castsShadow);
    // Its front faces the model's +y, which the drawing turns to the camera.
    for (const ObjectTriangle& triangle : bush->model->triangles) {
      EXPECT_GT(Normal(*bush->model, triangle).y, 0);
    }
  }
  ASSERT_FALSE(Named("Tree").empty());
  const ObjectModel& tree = *Named("Tree")[0]->model;
  EXPECT_TRUE(tree.hasTransparent);
  EXPECT_FALSE(tree.translucent);  // alpha-tested, not blended

  // The house's gable ends are pentagons: 2 floor, 4 side wall, 6 gable and 4 roof triangles.
  ASSERT_EQ(Named("House").size(), 1u);
  EXPECT_EQ(Named("House")[0]->model->triangles.size(), 16u);
  EXPECT_EQ(Named("House")[0]->model->kind, 2);
}

TEST_F(DemoLevelTest, ClosedShapesFaceOutwards) {
  for (const auto& model : gModelList) {
    if (model->name == "demo_tree" || model->name == "demo_bush" || model->triangles.size() < 6) {
      continue;  // two-sided crowns, billboards, flat tiles
    }
    Vector3 centre;
    for (const ObjectVertex& vertex : model->vertices) centre += vertex.Position();
    centre = centre * (1.0f / static_cast<float>(model->vertices.size()));
    for (const ObjectTriangle& triangle : model->triangles) {
      Vector3 middle = (model->vertices[triangle.corners[0]].Position() +
                        model->vertices[triangle.corners[1]].Position() +
                        model->vertices[triangle.corners[2]].Position()) *
                       (1.0f / 3);
      EXPECT_GT(Dot(Normal(*model, triangle), middle - centre), 0) << model->name;
    }
  }
}

// Grass, then a field, then a path: each layer paints over the ones below where they meet.
TEST_F(DemoLevelTest, TheGroundIsThreeTerrainLayersWithThePathOverTheFieldOverTheGrass) {
  ASSERT_EQ(gTerrainLayers.size(), 3u);
  ASSERT_TRUE(gTerrainLayers.count(1) && gTerrainLayers.count(2) && gTerrainLayers.count(3));
  EXPECT_EQ(gTerrainLayers[1].size(), 16u);
  EXPECT_EQ(gTerrainLayers[2].size(), 1u);
  EXPECT_EQ(gTerrainLayers[3].size(), 4u);
  EXPECT_FALSE(gTerrainLayers[1][0]->model->overlay);
  for (int key : {2, 3}) {
    EXPECT_TRUE(gTerrainLayers[key][0]->model->overlay) << key;
    EXPECT_TRUE(gTerrainLayers[key][0]->model->translucent) << key;
  }
  // The grass covers the ground as far as the view reaches; the path crosses the field.
  const SceneObject& field = *gTerrainLayers[2][0];
  EXPECT_LE(gTerrainLayers[1].front()->boundsMin.x, -250);
  EXPECT_GE(gTerrainLayers[1].back()->boundsMax.y, 250);
  bool crossed = false;
  for (const SceneObject* path : gTerrainLayers[3]) {
    crossed |= path->boundsMin.y < field.position.y && path->boundsMax.y > field.position.y &&
               path->boundsMax.x > field.boundsMin.x && path->boundsMin.x < field.boundsMax.x;
  }
  EXPECT_TRUE(crossed);
}

class DemoGroundTest : public DemoLevelTest {
 protected:
  void SetUp() override {
    DemoLevelTest::SetUp();
    gTerrainEnabled = true;
    InitTerrain();  // around the player start, as the program does
  }
  void TearDown() override {
    ResetTerrain();
    DemoLevelTest::TearDown();
  }
};

TEST_F(DemoGroundTest, GroundRisesToTheHillsFallsIntoTheHollowAndCarriesEveryObject) {
  // The square in front of the player and the player's own place.
  EXPECT_NEAR(HeightAt(kDemoMonument.x, kDemoMonument.y), kDemoGround, 0.01f);
  EXPECT_NEAR(HeightAt(kDemoPlayerStart.x, kDemoPlayerStart.y), kDemoGround, 0.5f);
  // A hill behind the square, ground rising on both sides, a hollow on the left.
  EXPECT_GT(HeightAt(2, 62), kDemoGround + 8);
  EXPECT_GT(HeightAt(-40, 0), kDemoGround + 2);
  EXPECT_GT(HeightAt(40, 8), kDemoGround + 2);
  EXPECT_LT(HeightAt(-19, -10), kDemoGround - 1.5f);
  // Rising all the way from the square to the hill's foot.
  float previous = HeightAt(0, 6);
  for (float y = 14; y <= 46; y += 8) {
    EXPECT_GT(HeightAt(0, y), previous) << y;
    previous = HeightAt(0, y);
  }
  // Every object stands on the ground, neither sunk in nor floating.
  for (const SceneObject* object : gSceneObjects) {
    if (object->name == "Sky") continue;
    const float ground = HeightAt(object->position.x, object->position.y);
    EXPECT_NEAR(object->boundsMin.z, ground, 0.4f)
        << object->name << " at " << object->position.x << ", " << object->position.y;
  }
}

TEST_F(DemoLevelTest, HouseTowerAndTreesCastShadowsFromAHighLight) {
  for (const char* name : {"House", "Tower", "Tree"}) {
    ASSERT_FALSE(Named(name).empty()) << name;
    for (const SceneObject* object : Named(name)) EXPECT_TRUE(object->castsShadow) << name;
  }
  // The shadow of the tower's top falls a few units from its foot, on the grass in view.
  const float top = 13;
  const float dx = -gLightDir.x / gLightDir.z * top, dy = -gLightDir.y / gLightDir.z * top;
  EXPECT_GT(std::hypot(dx, dy), 3.0f);
  EXPECT_LT(std::hypot(dx, dy), 20.0f);
}

TEST(DemoLevelFilesTest, AreTheSameOnEveryRun) {
  std::string error;
  ASSERT_TRUE(WriteDemoLevel("first", error)) << error;
  ASSERT_TRUE(WriteDemoLevel("second/", error)) << error;
  for (const char* file : {"data/demo.grf", "data/demo-130.pid", "demo-130.swp"}) {
    std::vector<uint8_t> a, b;
    ASSERT_TRUE(ReadFileBytes(std::string("first/") + file, a)) << file;
    ASSERT_TRUE(ReadFileBytes(std::string("second/") + file, b)) << file;
    EXPECT_EQ(a, b) << file;
  }
  std::vector<uint8_t> settings;
  ASSERT_TRUE(ReadFileBytes("second/config/Quellmark/Veldmoor.conf", settings));
  std::string text(settings.begin(), settings.end());
  EXPECT_NE(text.find("Data Drive=/"), std::string::npos) << text;
  EXPECT_EQ(text.find("//"), std::string::npos) << text;
}

TEST(GeneratedLevelTest, LoadsWithEveryObjectOverTenPerModelAndSharedTextures) {
  const std::string folder = TestFileName("");
  std::string error;
  ASSERT_TRUE(WriteGeneratedLevel(folder, 250, error)) << error;
  HeadlessPlatform platform;
  SetPlatform(&platform);
  ResetScene();
  UseLevelFiles(folder, kGeneratedLevelName);
  EXPECT_TRUE(InitModels());
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_EQ(gSceneObjects.size(), 250u);
  for (const SceneObject* object : gSceneObjects) ASSERT_NE(object->model, nullptr) << object->name;
  std::set<int> records;
  size_t materials = 0;
  for (const auto& model : gModelList) {
    for (const ObjectMaterial& material : model->materials) {
      EXPECT_TRUE(material.textured) << model->name;
      records.insert(material.texture.recordIndex);
      ++materials;
    }
  }
  EXPECT_EQ(gModelList.size(), 25u);
  EXPECT_EQ(materials, 50u);
  EXPECT_LT(records.size(), materials);  // materials of several models share a texture
  ResetScene();
  pid.Clear();
  grf.Clear();
  SetPlatform(nullptr);
}

// The demo's records all claiming 4096 x 4096 texels at byte 32 of a 64-byte SWP file: the level
// loads, and what its first frame decodes (every textured material and the sky) is nothing, each
// record refused with one log line. Decoded in full they took the viewer to 789 MB.
TEST(DemoLevelClaimsTest, HugeTexturesOverATinySwpFileDecodeToNothing) {
  SceneBuilder level;
  PidBuilder textures;
  BuildDemoLevel(level, textures);
  ASSERT_EQ(textures.records.size(), 30u);
  for (TextureRecord& record : textures.records) {
    record.width = record.height = kMaxTextureSide;
    record.swpOffset = 32;
  }
  textures.swp.resize(64);
  const std::string folder = TestFileName("");
  std::string error;
  ASSERT_TRUE(WriteLevelFiles(folder, kDemoLevelName, level, textures, error)) << error;
  HeadlessPlatform platform;
  SetPlatform(&platform);
  ResetScene();
  UseLevelFiles(folder, kDemoLevelName);
  ASSERT_TRUE(InitModels());
  std::set<int> used;
  size_t decodedBytes = 0;
  auto decode = [&](int record) {
    used.insert(record);
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    if (GetTexels(record, width, height, rgba)) decodedBytes += rgba.size();
  };
  for (const auto& model : gModelList) {
    for (const ObjectMaterial& material : model->materials) {
      if (material.textured) decode(material.texture.recordIndex);
    }
  }
  ASSERT_NE(gSkyTexture, nullptr);
  decode(gSkyTexture->recordIndex);
  EXPECT_GE(used.size(), 10u);
  EXPECT_EQ(decodedBytes, 0u);
  EXPECT_EQ(pid.swpReported, used);
  ResetScene();
  pid.Clear();
  grf.Clear();
  SetPlatform(nullptr);
}

}  // namespace

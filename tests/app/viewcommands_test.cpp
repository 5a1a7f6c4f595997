// The View menu's commands through the window procedure.
#include "app_fixture.h"
#include "geometry/geometry.h"
#include "render/render.h"
#include "scene/scene.h"
#include "views/menu.h"
#include "views/statistics.h"

namespace {

// Counts the calls the View menu makes instead of opening windows. The fixture owns one instance,
// so the counts start at zero for each test.
class RecordingViewWindows : public ViewWindowHost {
 public:
  int statistics = 0, textures = 0, closings = 0;
  void OpenStatisticsWindow() override { ++statistics; }
  void OpenTextureBrowser() override { ++textures; }
  void LevelClosing() override { ++closings; }
};

// Global because the draw hook is a plain function pointer and cannot carry a test object. The
// fixture does not reset it, so a test that reads it sets it to zero first.
int gTerrainDraws = 0;
void CountTerrainDraw() {
  ++gTerrainDraws;
}

// Three placed objects, the second of class "CSky", and a terrain layer under key 2.
class ViewCommandTest : public AppTest {
 protected:
  SceneObject objects[5];

  void SetUp() override {
    AppTest::SetUp();
    SetViewWindowHost(&windowsOfTheViewMenu);
    gValueTable.Clear();
    // Value 0 is a list whose one member is value 1, the string "Class" = "CSky". An object whose
    // propertiesIndex is 0 therefore resolves to class "CSky".
    Value list, className;
    list.type = static_cast<int32_t>(ValueType::List);
    list.members = {1};
    className.type = static_cast<int32_t>(ValueType::String);
    className.name = "Class";
    className.stringValue = "CSky";
    gValueTable.values = {list, className};
    // The values were put in directly, so the table has to be indexed again before the commands
    // look up a class.
    gValueTable.Reindex();
    objects[1].propertiesIndex = 0;
    gSceneObjects = {&objects[0], &objects[1], &objects[2]};
    // The layer's key is 2, yet it is the first layer in the menu: kCmdShowLayerFirst counts
    // positions, not keys.
    gTerrainLayers[2] = {&objects[3], &objects[4]};
  }
  // The globals outlive the fixture. The host pointer is cleared here because it refers to a
  // member that is destroyed with the test.
  void TearDown() override {
    ResetViewCommands();
    gValueTable.Clear();
    gSkyTexture.reset();
    gTerrainDrawHook = nullptr;
    SetViewWindowHost(nullptr);
    AppTest::TearDown();
  }
  static void Command(int command) { Send(kWmCommand, static_cast<unsigned>(command)); }

  RecordingViewWindows windowsOfTheViewMenu;
};

TEST_F(ViewCommandTest, AClassHidesAndShowsWithItsCheckMarkAndDropsTheSelection) {
  gSelected = &objects[2];
  // Objects 0 and 2 have no "Class" value and are hidden under this entry, which leaves only
  // object 1.
  Command(kCmdShowClassFirst);  // "CInstance"
  EXPECT_EQ(gSceneObjects, (std::vector<SceneObject*>{&objects[1]}));
  EXPECT_FALSE(platform.menuChecks[kCmdShowClassFirst]);
  EXPECT_EQ(gSelected, nullptr);

  gSelected = &objects[1];
  Command(kCmdShowClassFirst + 2);  // "CSky"
  EXPECT_TRUE(gSceneObjects.empty());
  EXPECT_EQ(gSelected, nullptr);
  Command(kCmdShowClassFirst);
  Command(kCmdShowClassFirst + 2);
  // The order matters as well as the content: object 1 has to return between its neighbours, not
  // at the end.
  EXPECT_EQ(gSceneObjects, (std::vector<SceneObject*>{&objects[0], &objects[1], &objects[2]}));
  EXPECT_TRUE(platform.menuChecks[kCmdShowClassFirst]);
  EXPECT_TRUE(platform.menuChecks[kCmdShowClassFirst + 2]);
}

TEST_F(ViewCommandTest, ALayerHiddenDropsASelectionInsideItOnly) {
  for (SceneObject* selected : {&objects[0], &objects[4]}) {
    SCOPED_TRACE(selected - objects);
    gSelected = selected;
    Command(kCmdShowLayerFirst);
    EXPECT_EQ(gSelected, selected == &objects[4] ? nullptr : selected);
    // Shows the layer again, so that the second pass also starts with it visible.
    Command(kCmdShowLayerFirst);
  }
}

TEST_F(ViewCommandTest, TerrainLayerSkyAndTerrainToggle) {
  Command(kCmdShowLayerFirst);
  // Uses count() because gTerrainLayers[2] would itself insert an empty layer under the key.
  EXPECT_EQ(gTerrainLayers.count(2), 0u);
  EXPECT_FALSE(platform.menuChecks[kCmdShowLayerFirst]);
  Command(kCmdShowLayerFirst + 1);  // no second layer: nothing happens
  EXPECT_EQ(platform.menuChecks.count(kCmdShowLayerFirst + 1), 0u);
  Command(kCmdShowLayerFirst);
  EXPECT_EQ(gTerrainLayers[2], (std::vector<SceneObject*>{&objects[3], &objects[4]}));

  gSkyTexture = std::make_unique<TextureEntry>();
  // The raw pointer lets the test prove that showing the sky brings back the same texture, not a
  // newly loaded one.
  TextureEntry* sky = gSkyTexture.get();
  Command(kCmdShowSky);
  EXPECT_EQ(gSkyTexture, nullptr);
  EXPECT_FALSE(platform.menuChecks[kCmdShowSky]);
  Command(kCmdShowSky);
  EXPECT_EQ(gSkyTexture.get(), sky);
  EXPECT_TRUE(platform.menuChecks[kCmdShowSky]);

  gTerrainDrawHook = CountTerrainDraw;
  Command(kCmdShowTerrain);
  EXPECT_EQ(gTerrainDrawHook, nullptr);
  EXPECT_FALSE(platform.menuChecks[kCmdShowTerrain]);
  Command(kCmdShowTerrain);
  EXPECT_EQ(gTerrainDrawHook, CountTerrainDraw);
  EXPECT_TRUE(platform.menuChecks[kCmdShowTerrain]);
}

TEST_F(ViewCommandTest, AHiddenTerrainIsNotDrawn) {
  gTerrainDrawHook = CountTerrainDraw;
  gTerrainDraws = 0;
  DrawScene();
  EXPECT_EQ(gTerrainDraws, 1);
  Command(kCmdShowTerrain);
  DrawScene();
  // Still 1: the second DrawScene added no call.
  EXPECT_EQ(gTerrainDraws, 1);
}

TEST_F(ViewCommandTest, StatisticsAndTexturesOpenTheirWindowsWithThePointerFree) {
  SetFlyMode(true);
  Command(kCmdStatistics);
  EXPECT_EQ(windowsOfTheViewMenu.statistics, 1);
  EXPECT_EQ(gStatsWnd, &gStatisticsRecorder);
  EXPECT_FALSE(gFlyMode);
  EXPECT_FALSE(platform.mouseCaptured);
  SetFlyMode(true);
  Command(kCmdTextures);
  EXPECT_FALSE(gFlyMode);
  EXPECT_EQ(windowsOfTheViewMenu.textures, 1);
  EXPECT_TRUE(platform.menuChecks.empty());
}

TEST_F(ViewCommandTest, ClosingTheLevelPutsHiddenObjectsBackAndClosesTheTextureWindows) {
  Command(kCmdShowClassFirst);
  Command(kCmdShowLayerFirst);
  gTerrainDrawHook = CountTerrainDraw;
  Command(kCmdShowTerrain);
  ShowAllViews();
  // One object stayed visible and two were hidden, which makes three again.
  EXPECT_EQ(gSceneObjects.size(), 3u);
  EXPECT_EQ(gTerrainLayers[2].size(), 2u);
  EXPECT_EQ(gTerrainDrawHook, CountTerrainDraw);
  EXPECT_EQ(windowsOfTheViewMenu.closings, 1);
}

}  // namespace

// Show and hide, the View menu's entries, the statistics text and the texture catalogue, on the
// demo level loaded headless.
#include <gtest/gtest.h>

#include "core/core.h"
#include "demolevel.h"
#include "level/level.h"
#include "platform/platform.h"
#include "render/texture_fixture.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "views/menu.h"
#include "views/showhide.h"
#include "views/statistics.h"
#include "views/textures.h"

namespace {

// Loads the demo level into the global scene for each case and keeps a copy of the object list and
// the terrain layers as loaded. Cases hide and show things, then compare the globals with these
// copies to prove that both content and order came back.
class DemoViewsTest : public ::testing::Test {
 protected:
  // The level in a folder of the test's own: CTest runs the cases at the same time.
  void SetUp() override {
    const std::string folder = TestFileName("");
    std::string error;
    ASSERT_TRUE(WriteDemoLevel(folder, error)) << error;
    SetPlatform(&platform);
    ResetScene();
    ResetViews();
    // This sets only the global level name and file paths, so it has to come before InitModels,
    // which loads the level they name.
    UseLevelFiles(folder, kDemoLevelName);
    ASSERT_TRUE(InitModels());
    // The copies hold pointers, so a later comparison checks for the same objects in the same
    // order, not for equal ones.
    sceneOrder = gSceneObjects;
    layers = gTerrainLayers;
  }
  void TearDown() override {
    // Hidden state is undone while the scene's objects still exist; ResetScene comes after it.
    ShowEverything();
    ResetScene();
    pid.Clear();
    grf.Clear();
    SetPlatform(nullptr);
  }

  static size_t CountOfClass(const std::vector<SceneObject*>& objects, const char* className) {
    size_t count = 0;
    for (const SceneObject* object : objects) count += ObjectClass(*object) == className;
    return count;
  }

  HeadlessPlatform platform;
  std::vector<SceneObject*> sceneOrder;
  std::map<int32_t, std::vector<SceneObject*>> layers;
};

TEST_F(DemoViewsTest, HidingAClassTakesItsObjectsOutAndShowingPutsThemBackInOrder) {
  EXPECT_EQ(ClassesInScene(), (std::vector<std::string>{"CInstance", "CSky"}));
  const size_t instances = CountOfClass(gSceneObjects, "CInstance");
  ASSERT_GT(instances, 10u);
  ASSERT_EQ(CountOfClass(gSceneObjects, "CSky"), 1u);

  SetClassShown("CInstance", false);
  EXPECT_FALSE(IsClassShown("CInstance"));
  EXPECT_TRUE(IsClassShown("CSky"));
  EXPECT_EQ(gSceneObjects.size(), 1u);
  EXPECT_EQ(ObjectClass(*gSceneObjects[0]), "CSky");
  EXPECT_TRUE(IsHidden(sceneOrder.back()));
  EXPECT_FALSE(IsHidden(gSceneObjects[0]));
  // Still listed while hidden, so the menu can show it again.
  EXPECT_EQ(ClassesInScene(), (std::vector<std::string>{"CInstance", "CSky"}));

  SetClassShown("CSky", false);
  EXPECT_TRUE(gSceneObjects.empty());
  // The classes come back one at a time, so the final comparison with sceneOrder fails if an
  // object is put at the end of the list instead of in its old place.
  SetClassShown("CInstance", true);
  EXPECT_EQ(gSceneObjects.size(), instances);
  SetClassShown("CSky", true);
  EXPECT_EQ(gSceneObjects, sceneOrder);

  SetClassShown("CInstance", true);  // shown twice changes nothing
  EXPECT_EQ(gSceneObjects, sceneOrder);
}

TEST_F(DemoViewsTest, ALayerHidesWithItsObjectsAndTheHeldTexturesBakeAgainAsForAHiddenClass) {
  EXPECT_EQ(TerrainLayerKeys(), (std::vector<int32_t>{1, 2, 3}));
  // A root with four texture quads, two of them holding a texture.
  TerrainNode root(-64, -64, 64, 64, 0, nullptr);
  // Split gives the root its four children. Only 1 and 3 get a texture, so the checks below can
  // tell leaves that hold one from leaves that do not.
  root.Split();
  TerrainTexture texture;
  for (int i = 0; i < 4; ++i) root.children[i]->isTextureLeaf = true;
  root.children[1]->texture = &texture;
  root.children[3]->texture = &texture;
  gTerrainRoot = &root;

  SetTerrainLayerShown(2, false);
  EXPECT_EQ(gTerrainLayers.count(2), 0u);
  EXPECT_EQ(gTerrainLayers[1], layers[1]);
  EXPECT_FALSE(IsTerrainLayerShown(2));
  EXPECT_TRUE(IsHidden(layers[2][0]));
  EXPECT_EQ(TerrainLayerKeys(), (std::vector<int32_t>{1, 2, 3}));
  const bool marked[4] = {root.children[0]->needsBake, root.children[1]->needsBake,
                          root.children[2]->needsBake, root.children[3]->needsBake};
  // Hiding layer 2 marks just the leaves that hold a texture; 0 and 2 are texture leaves too, but
  // have nothing baked to renew.
  EXPECT_FALSE(marked[0]);
  EXPECT_TRUE(marked[1]);
  EXPECT_FALSE(marked[2]);
  EXPECT_TRUE(marked[3]);

  SetTerrainLayerShown(2, true);
  EXPECT_EQ(gTerrainLayers, layers);

  // Hidden objects cast no shadows on the ground any more.
  root.children[1]->needsBake = root.children[3]->needsBake = false;
  // The flags were cleared by hand just above, so a set flag here can only come from this call.
  SetClassShown("CInstance", false);
  EXPECT_TRUE(root.children[1]->needsBake);
  EXPECT_TRUE(root.children[3]->needsBake);
  EXPECT_FALSE(root.children[0]->needsBake);
  // The texture and the root are locals. The pointers to them are dropped here because TearDown
  // still calls ShowEverything after both are gone.
  for (int i = 0; i < 4; ++i) root.children[i]->texture = nullptr;
  gTerrainRoot = nullptr;
}

TEST_F(DemoViewsTest, TheSkyHidesAndComesBack) {
  // The raw address is kept to show later that the very same entry returns, not a newly loaded
  // one.
  TextureEntry* sky = gSkyTexture.get();
  ASSERT_NE(sky, nullptr);
  SetSkyShown(false);
  EXPECT_EQ(gSkyTexture, nullptr);
  EXPECT_TRUE(SkyInScene());
  // Hiding twice must not replace the kept texture with the null that gSkyTexture now holds, or
  // the next call would have nothing to bring back.
  SetSkyShown(false);
  SetSkyShown(true);
  EXPECT_EQ(gSkyTexture.get(), sky);
}

TEST_F(DemoViewsTest, MenuEntriesFollowTheSceneAndWhatIsHidden) {
  // Turns each entry into one line of command, text and check mark, such as "41120 CInstance [x]",
  // so that one comparison covers order, numbers and state.
  auto texts = [] {
    std::vector<std::string> lines;
    for (const MenuItem& entry : ShowHideEntries()) {
      EXPECT_TRUE(entry.checkable) << entry.text;
      lines.push_back(std::to_string(entry.command) + " " + entry.text +
                      (entry.checked ? " [x]" : " [ ]"));
    }
    return lines;
  };
  EXPECT_EQ(texts(),
            (std::vector<std::string>{"41120 CInstance [x]", "41122 CSky [x]", "41110 Sky [x]",
                                      "41140 Terrain Layer 1 [x]", "41141 Terrain Layer 2 [x]",
                                      "41142 Terrain Layer 3 [x]"}));
  SetClassShown("CSky", false);
  SetSkyShown(false);
  SetTerrainLayerShown(1, false);
  // The "Terrain" entry is listed only while this flag is set. The other entries keep their
  // command numbers when it appears and when items are hidden.
  gTerrainEnabled = true;
  EXPECT_EQ(texts(),
            (std::vector<std::string>{"41120 CInstance [x]", "41122 CSky [ ]", "41110 Sky [ ]",
                                      "41111 Terrain [x]", "41140 Terrain Layer 1 [ ]",
                                      "41141 Terrain Layer 2 [x]", "41142 Terrain Layer 3 [x]"}));
  gTerrainEnabled = false;

  ShowEverything();
  EXPECT_EQ(gSceneObjects, sceneOrder);
  EXPECT_EQ(gTerrainLayers, layers);
  EXPECT_NE(gSkyTexture, nullptr);
}

TEST_F(DemoViewsTest, EveryRecordOfTheDemoDecodesWithTheFactsOfItsRecord) {
  ASSERT_FALSE(pid.records.empty());
  for (size_t i = 0; i < pid.records.size(); ++i) {
    TextureFacts facts;
    RgbaImage picture;
    ASSERT_TRUE(DescribeTextureRecord(static_cast<int>(i), facts, picture)) << i;
    const TextureRecord& record = pid.records[i];
    EXPECT_EQ(facts.width, record.width);
    EXPECT_EQ(facts.height, record.height);
    EXPECT_EQ(picture.width, record.width);
    // RGBA takes four bytes per texel, whatever the bit depth of the record.
    EXPECT_EQ(picture.rgba.size(), static_cast<size_t>(record.width * record.height * 4));
    EXPECT_EQ(facts.bitsPerTexel, record.bitsPerTexel);
    EXPECT_EQ(facts.transparent, record.transparent != 0);
    EXPECT_EQ(facts.key, record.key);
    if (!facts.transparent) {
      EXPECT_EQ(facts.transparentTexels, 0u);
    }
  }
}

// For cases that fill the global pid directly, without a level; it is emptied afterwards so that
// no records reach the next test.
class TextureCatalogueTest : public ::testing::Test {
 protected:
  void TearDown() override { pid.Clear(); }
};

TEST_F(TextureCatalogueTest, RefusedRecordsSayWhyAndSeeThroughTexelsAreCounted) {
  PidBuilder textures;
  textures.AddPalette({Colour(1, 2, 3), Colour(200, 100, 50)});
  // Index 0 is the see-through one in a transparent record. It stands at positions 0, 4 and 5 of
  // the eight texels, hence the count of 3 below.
  textures.AddTexture(PlainSpec(4, 2, 1), {0, 1, 1, 1, 0, 0, 1, 1});
  TextureSpec noPalette = PlainSpec(2, 2);
  noPalette.palette = 7;
  textures.AddTexture(noPalette, {0, 0, 0, 0});
  InstallTextures(textures);
  // Records 2 and 3 are copies of the good record 0 with one field changed each, so each refusal
  // has a single cause. Record 2 is one texel wider than the limit, and record 3 starts
  // 1,073,741,824 bytes into a tiny file.
  pid.records.push_back(pid.records[0]);
  pid.records.back().width = kMaxTextureSide + 1;
  pid.records.push_back(pid.records[0]);
  pid.records.back().swpOffset = 1u << 30;

  TextureFacts facts;
  RgbaImage picture;
  ASSERT_TRUE(DescribeTextureRecord(0, facts, picture));
  EXPECT_TRUE(facts.transparent);
  EXPECT_EQ(facts.transparentTexels, 3u);
  EXPECT_EQ(TextureCaption(facts), "#0\n4 x 2, 8 bit\ntransparent");

  struct Case {
    int record;
    const char* refusal;
  } cases[] = {{1, "no such palette"},
               {2, "bad size"},
               {3, "texels past the end of the SWP file"},
               {4, "no such record"}};
  // facts and picture still hold the values of the last call, so these checks also prove that a
  // refusal clears the old picture and the decoded flag.
  for (const Case& c : cases) {
    EXPECT_FALSE(DescribeTextureRecord(c.record, facts, picture)) << c.record;
    EXPECT_FALSE(facts.decoded);
    EXPECT_EQ(facts.refusal, c.refusal);
    EXPECT_TRUE(picture.rgba.empty());
    EXPECT_EQ(TextureCaption(facts), "#" + std::to_string(c.record) + "\nrefused: " + c.refusal);
  }
  EXPECT_EQ(facts.width, 0);  // no record to read a size from
}

TEST(Checkerboard, FillsOnlyTheSeeThroughTexels) {
  // All 32 bytes start at zero, so each texel is see-through until the loop below makes texels 0,
  // 2, 4 and 6 opaque.
  RgbaImage picture{4, 2, std::vector<uint8_t>(4 * 2 * 4, 0)};
  for (int i = 0; i < 8; i += 2) {  // even texels opaque red
    picture.rgba[i * 4] = 255;
    picture.rgba[i * 4 + 3] = 255;
  }
  // With squares one texel wide, each texel is a square of its own, which lets the last check
  // compare direct neighbours.
  RgbaImage shown = OnCheckerboard(picture, 1);
  for (int i = 0; i < 8; ++i) {
    const uint8_t* texel = shown.rgba.data() + i * 4;
    EXPECT_EQ(texel[3], 255) << i;
    if (i % 2 == 0) {
      EXPECT_EQ(texel[0], 255);
      EXPECT_EQ(texel[1], 0);
    } else {
      EXPECT_EQ(texel[0], texel[1]);  // grey
      EXPECT_EQ(texel[1], texel[2]);
    }
  }
  // Neighbouring squares differ: texel (1, 0) and (1, 1).
  EXPECT_NE(shown.rgba[1 * 4], shown.rgba[5 * 4]);
}

TEST(Statistics, TheWindowShowsTheLastFrameTheCountersAndTheFrameRate) {
  ResetViews();
  ClearStatsWindow();
  // Nothing is recorded before StatisticsOpened, which points gStatsWnd at the recorder.
  StatsPrint("\nnot recorded");
  EXPECT_EQ(gStatsWnd, nullptr);

  StatisticsOpened();
  EXPECT_EQ(gStatsWnd, &gStatisticsRecorder);
  ClearStatsWindow();
  StatsPrint("\nFrame time: %.1fms", 20.0);
  StatsPrint("\nNumTris: %d", 12);
  StatisticsText(1.0);  // starts the frame-rate clock
  // Ten frames follow the clock's start at 1.0, and the text is asked for at 3.0: 10 / (3.0 - 1.0)
  // gives the 5.0 expected below.
  for (int frame = 0; frame < 10; ++frame) {
    ClearStatsWindow();
    StatsPrint("\nFrame time: %.1fms", 10.0);
    StatsPrint("\nNumTris: %d", 34);
  }
  const std::string text = StatisticsText(3.0);
  // rfind from position 0 tests for a prefix. The text begins without the line feed of the first
  // print, and the values 20.0 and 12 of the earlier frame are gone.
  EXPECT_EQ(text.rfind("Frame time: 10.0ms\nNumTris: 34\n\ngVisibleVerts: ", 0), 0u) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_NE(text.find(CounterSummary()), std::string::npos);
  EXPECT_NE(text.find("\n\nFrames drawn per second: 5.0\n"), std::string::npos) << text;

  StatisticsClosed();
  EXPECT_EQ(gStatsWnd, nullptr);
}

}  // namespace

#include <filesystem>
#include <fstream>
#include <sstream>

#include "scene/level_fixture.h"
#include "terrain/terrain.h"
#include "ui/ui.h"

namespace {

// Tests of one binary run in parallel in one folder: each writes into a folder of its own.
std::string TestFolder() {
  std::string folder = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::filesystem::create_directories(folder);
  return folder + "/";
}

std::string ReadLog() {
  CloseLogFile();
  std::ifstream in(TestFolder() + "debuglog.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const char* kBanner = "\n\n    InitModels (load level)\n    ==========";

}  // namespace

// The level files in the test's own folder; the log in debuglog.txt.
class LoadLevelTest : public LevelTest {
 protected:
  std::string folder;

  void SetUp() override {
    LevelTest::SetUp();
    folder = TestFolder();
    ASSERT_TRUE(OpenLogFile((folder + "debuglog.txt").c_str()));
    gLevelName = "alpha";
    gGrfPath = folder + "alpha.grf";
    gPidPath = folder + "alpha-130.pid";
    gSwpPath = folder + "alpha-130.swp";
    for (const std::string* path : {&gGrfPath, &gPidPath, &gSwpPath}) std::remove(path->c_str());
  }
  void TearDown() override {
    CloseLogFile();
    LevelTest::TearDown();
  }

  void WriteLevel(bool grfFile, bool pidFile, bool swpFile) {
    uint32_t box = level->AddObject2("box", QuadGeometry(1), {});
    level->Place(box, "box", {});
    level->Finish();
    if (grfFile) {
      ASSERT_TRUE(level->Save(gGrfPath));
    }
    if (pidFile) {
      ASSERT_TRUE(WriteFileBytes(gPidPath, textures.PidBytes()));
    }
    if (swpFile) {
      ASSERT_TRUE(WriteFileBytes(gSwpPath, textures.swp));
    }
  }

  std::string Prefix() const {
    return std::string(kBanner) + "\n\nLoading Level 'alpha'\nLoading GRF file: '" + gGrfPath +
           "'...";
  }

  void ExpectErrorBox(const char* text) {
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, text);
    EXPECT_EQ(platform.boxes[0].title, "ERROR");
    EXPECT_EQ(platform.boxes[0].style, static_cast<unsigned>(kBoxOk));  // no owner
  }
};

TEST_F(LoadLevelTest, MissingGrfStopsBeforeThePid) {
  WriteLevel(false, true, true);
  InitModels();
  EXPECT_EQ(ReadLog(), Prefix() + "\n *** grf.Load failed ***");
  ExpectErrorBox("Could not load GRF file");
  EXPECT_TRUE(pid.palettes.empty());  // never loaded
  EXPECT_TRUE(gSceneObjects.empty());
}

TEST_F(LoadLevelTest, PidOfVersion303StopsBeforeTheSwp) {
  WriteLevel(true, false, true);
  Bytes directory = textures.PidBytes();
  PatchU32(directory, 0, 303);
  ASSERT_TRUE(WriteFileBytes(gPidPath, directory));
  InitModels();
  EXPECT_EQ(ReadLog(), Prefix() + " done.\nLoading PID file: '" + gPidPath + "'..." +
                           "\n *** pid.Load failed ***");
  ExpectErrorBox("Could not load PID file");
  EXPECT_EQ(pid.swp, nullptr);
  EXPECT_FALSE(grf.blocks.empty());  // the archive stays loaded
  EXPECT_TRUE(gSceneObjects.empty());
}

TEST_F(LoadLevelTest, MissingSwpStopsBeforeTheScene) {
  WriteLevel(true, true, false);
  InitModels();
  EXPECT_EQ(ReadLog(), Prefix() + " done.\nLoading PID file: '" + gPidPath + "'... done." +
                           "\nLoading SWP file: '" + gSwpPath + "'..." +
                           "\n *** swp.Load failed ***");
  ExpectErrorBox("Could not load SWP file");
  EXPECT_TRUE(gSceneObjects.empty());
}

TEST_F(LoadLevelTest, CompleteLoadLogsTheThreeFilesAndBuildsTheScene) {
  WriteLevel(true, true, true);
  gVisibleTris.value = 99;
  gNeighbourTriTex.value = 99;
  gTotalTris.value = 5;
  InitModels();
  EXPECT_EQ(ReadLog(), Prefix() + " done.\nLoading PID file: '" + gPidPath + "'... done." +
                           "\nLoading SWP file: '" + gSwpPath + "'... done.");
  EXPECT_TRUE(platform.boxes.empty());
  ASSERT_EQ(gSceneObjects.size(), 1u);
  EXPECT_NE(pid.swp, nullptr);
  EXPECT_EQ(gVisibleTris.value, 2);  // reset before the build
  EXPECT_EQ(gNeighbourTriTex.value, 1);
  EXPECT_EQ(gTotalTris.value, 7);  // not reset
}

TEST_F(LoadLevelTest, KillModelsReleasesModelsObjectsAndTerrainObjects) {
  uint32_t box = level->AddObject2("box", QuadGeometry(1), {});
  uint32_t ground = level->AddObject2("ground", QuadGeometry(5), {});
  level->Place(box, "box", {});
  level->Place(ground, "ground", {},
               AddProperties(level->values,
                             {Property::Of("Class", "CTerrainObj"), Property::Of("Height", 1)}));
  BuildLevel();
  ASSERT_EQ(gSceneObjects.size(), 1u);
  ASSERT_EQ(gTerrainLayers.size(), 1u);
  static int released = 0;
  released = 0;
  gModelReleaseHook = [](ObjectModel&) { ++released; };
  KillModels();
  gModelReleaseHook = nullptr;
  EXPECT_EQ(released, 2);
  EXPECT_TRUE(gModelList.empty());
  EXPECT_TRUE(gSceneObjects.empty());
  EXPECT_TRUE(gTerrainLayers.empty());
  EXPECT_EQ(ReadLog(), "\n\n    KillModels\n\n    KillTerrain\n    ===========\n");
}

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "level/level.h"
#include "scene/level_fixture.h"
#include "terrain/terrain.h"
#include "test_files.h"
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
  return ReadFile(TestFolder() + "debuglog.txt");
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
    ResetTerrain();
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

  // The box's own text, then the file and the reason on a second line.
  void ExpectErrorBox(const std::string& text, const std::string& detail) {
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, text + "\n" + detail);
    EXPECT_EQ(platform.boxes[0].title, "ERROR");
    EXPECT_EQ(platform.boxes[0].style, static_cast<unsigned>(kBoxOk));  // no owner
  }
};

TEST_F(LoadLevelTest, MissingGrfStopsBeforeThePid) {
  WriteLevel(false, true, true);
  EXPECT_FALSE(InitModels());
  const std::string detail = "'" + gGrfPath + "': cannot open the file: No such file or directory";
  EXPECT_EQ(ReadLog(), Prefix() + "\n *** grf.Load failed ***\n " + detail);
  ExpectErrorBox("Could not load GRF file", detail);
  EXPECT_TRUE(pid.palettes.empty());  // never loaded
  EXPECT_TRUE(gSceneObjects.empty());
}

TEST_F(LoadLevelTest, PidOfVersion303StopsBeforeTheSwp) {
  WriteLevel(true, false, true);
  Bytes directory = textures.PidBytes();
  PatchU32(directory, 0, 303);
  ASSERT_TRUE(WriteFileBytes(gPidPath, directory));
  EXPECT_FALSE(InitModels());
  const std::string detail = "'" + gPidPath + "': version 303 is not 304";
  EXPECT_EQ(ReadLog(), Prefix() + " done.\nLoading PID file: '" + gPidPath + "'..." +
                           "\n *** pid.Load failed ***\n " + detail);
  ExpectErrorBox("Could not load PID file", detail);
  EXPECT_EQ(pid.swp, nullptr);
  EXPECT_FALSE(grf.blocks.empty());  // the archive stays loaded
  EXPECT_TRUE(gSceneObjects.empty());
}

TEST_F(LoadLevelTest, MissingSwpStopsBeforeTheScene) {
  WriteLevel(true, true, false);
  gLevelLoaded = true;  // the level before
  EXPECT_FALSE(InitModels());
  EXPECT_FALSE(gLevelLoaded);
  const std::string detail = "'" + gSwpPath + "': cannot open the file: No such file or directory";
  EXPECT_EQ(ReadLog(), Prefix() + " done.\nLoading PID file: '" + gPidPath + "'... done." +
                           "\nLoading SWP file: '" + gSwpPath + "'..." +
                           "\n *** swp.Load failed ***\n " + detail);
  ExpectErrorBox("Could not load SWP file", detail);
  EXPECT_TRUE(gSceneObjects.empty());
}

TEST_F(LoadLevelTest, CompleteLoadLogsTheThreeFilesAndBuildsTheScene) {
  WriteLevel(true, true, true);
  gVisibleTris.value = 99;
  gNeighbourTriTex.value = 99;
  gTotalTris.value = 5;
  InitModels();
  EXPECT_TRUE(gLevelLoaded);
  EXPECT_EQ(ReadLog(), Prefix() + " done.\nLoading PID file: '" + gPidPath + "'... done." +
                           "\nLoading SWP file: '" + gSwpPath + "'... done.");
  EXPECT_TRUE(platform.boxes.empty());
  ASSERT_EQ(gSceneObjects.size(), 1u);
  EXPECT_NE(pid.swp, nullptr);
  EXPECT_EQ(gVisibleTris.value, 2);  // reset before the build
  EXPECT_EQ(gNeighbourTriTex.value, 1);
  EXPECT_EQ(gTotalTris.value, 7);  // not reset
}

TEST_F(LoadLevelTest, AnSwpFileShorterThanItsDirectoryGivesOneLineAtLoad) {
  AddTexture(1);  // 8 x 8 texels: the directory needs 64 bytes
  WriteLevel(true, true, true);
  const std::string done = "\nLoading SWP file: '" + gSwpPath + "'... done.";
  struct Case {
    size_t swpBytes;
    const char* line;  // none: a whole file says nothing
  } cases[] = {
      {64, nullptr},
      {0,
       "\nWARNING: the SWP file is empty, but its texture directory needs 64 bytes: the "
       "level's textures are not drawn"},
      {10,
       "\nWARNING: the SWP file holds 10 bytes, but its texture directory needs 64: "
       "textures past its end are not drawn or are cut short"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFileBytes(gSwpPath, std::vector<uint8_t>(c.swpBytes, 1)));
    ASSERT_TRUE(OpenLogFile((folder + "debuglog.txt").c_str()));
    EXPECT_TRUE(InitModels());
    std::string log = ReadLog();
    size_t at = log.find(done);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.substr(at + done.size()), c.line ? c.line : "") << c.swpBytes;
    KillModels();
  }
}

// A file that is not a regular one is refused at once (a named pipe would block, a device never
// end) and the reason names what it is.
TEST_F(LoadLevelTest, FilesThatAreNotRegularFilesAreRefusedWithTheirReason) {
  WriteLevel(true, true, true);
  const std::string pipe = folder + "pipe";
  std::remove(pipe.c_str());
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    std::string* path;
    std::string replacement;
    const char* box;
    const char* reason;
  } cases[] = {
      {&gGrfPath, folder, "Could not load GRF file", "is a directory"},
      {&gGrfPath, pipe, "Could not load GRF file", "is a named pipe"},
      {&gPidPath, "/dev/zero", "Could not load PID file", "is a device"},
      {&gPidPath, folder, "Could not load PID file", "is a directory"},
      {&gSwpPath, pipe, "Could not load SWP file", "is a named pipe"},
      {&gSwpPath, "/dev/null", "Could not load SWP file", "is a device"},
      {&gSwpPath, folder, "Could not load SWP file", "is a directory"},
  };
  for (const Case& c : cases) {
    const std::string kept = *c.path;
    *c.path = c.replacement;
    platform.boxes.clear();
    EXPECT_FALSE(InitModels());
    ExpectErrorBox(c.box, "'" + c.replacement + "': " + c.reason);
    *c.path = kept;
  }
  std::remove(pipe.c_str());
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
  // Models first, while the objects that use them still stand; the terrain's objects last.
  static std::vector<std::pair<size_t, size_t>> released;  // objects and layers per model
  released.clear();
  gModelReleaseHook = [](ObjectModel&) {
    released.push_back({gSceneObjects.size(), gTerrainLayers.size()});
  };
  KillModels();
  gModelReleaseHook = nullptr;
  EXPECT_EQ(released, (std::vector<std::pair<size_t, size_t>>{{1, 1}, {1, 1}}));
  EXPECT_TRUE(gModelList.empty());
  EXPECT_TRUE(gSceneObjects.empty());
  EXPECT_TRUE(gTerrainLayers.empty());
  EXPECT_EQ(ReadLog(), "\n\n    KillModels\n\n    KillTerrain\n    ===========\n");
}

// ---- The order of the steps -------------------------------------------------------------------

// The terrain is built after the scene, from its objects: one object at height 7 sets the whole
// height field to 7 (built first, the field would be flat at 1).
TEST_F(LoadLevelTest, TheTerrainIsBuiltAfterTheFilesAndFromTheBuiltScene) {
  uint32_t stone = level->AddObject2("stone", QuadGeometry(1), {});
  level->Place(stone, "stone", {20, 30, 7});
  WriteLevel(true, true, true);
  gTerrainEnabled = true;
  EXPECT_TRUE(InitModels());
  const std::string log = ReadLog();
  const std::string swpDone = "\nLoading SWP file: '" + gSwpPath + "'... done.";
  EXPECT_TRUE(log.ends_with(swpDone + "\n\n    InitTerrain\n    ===========\n")) << log;
  ASSERT_NE(gTerrainRoot, nullptr);
  auto [low, high] = std::minmax_element(gHeightGrid.heights.begin(), gHeightGrid.heights.end());
  EXPECT_NEAR(*low, 7.0f, 1e-4);
  EXPECT_NEAR(*high, 7.0f, 1e-4);
}

// The whole level goes: the models and the sky through the GL hooks, in that order, then the
// scene's start values, the quadtree and the camera's pitch.
TEST_F(LoadLevelTest, ReleaseLevelReleasesTheGLSideThenTheScene) {
  uint32_t box = level->AddObject2("box", QuadGeometry(1), {});
  level->Place(box, "box", {});
  BuildLevel();
  gSkyTexture = std::make_unique<TextureEntry>();
  TextureEntry* sky = gSkyTexture.get();
  gTerrainRoot = new TerrainNode(0, 0, 8, 8, 0, nullptr);
  gCameraPos = Vector3(1, 2, 3);
  gCameraPitch = 30;
  static std::vector<std::string> steps;
  static TextureEntry* releasedSky = nullptr;
  steps.clear();
  releasedSky = nullptr;
  gModelReleaseHook = [](ObjectModel&) { steps.push_back("model"); };
  gLevelGLHooks.releaseSky = [](TextureEntry& entry) {
    steps.push_back(gSceneObjects.empty() ? "sky after the objects" : "sky with objects");
    releasedSky = &entry;
  };
  ReleaseLevel();
  gModelReleaseHook = nullptr;
  gLevelGLHooks = LevelGLHooks();
  EXPECT_EQ(steps, (std::vector<std::string>{"model", "sky after the objects"}));
  EXPECT_EQ(releasedSky, sky);
  EXPECT_EQ(gSkyTexture, nullptr);
  EXPECT_EQ(gTerrainRoot, nullptr);
  EXPECT_EQ(gCameraPos, Vector3(9, -3, 5));
  EXPECT_EQ(gCameraPitch, 0.0f);
  EXPECT_TRUE(gModelList.empty());

  ReleaseLevel();  // again, and without hooks: nothing left to release
  EXPECT_EQ(steps.size(), 2u);
}

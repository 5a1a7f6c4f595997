/*
 * Calls InitModels and KillModels inside the test process and checks the log text, the message
 * boxes and the global scene, archive and texture state. WriteLevel puts chosen level files into
 * the test's folder, and InitModels finds them through the global paths set in SetUp. The load
 * goes GRF, PID, SWP, scene, and the failure tests stop it at each file in turn. ReadLog closes
 * the log, so it comes after the calls whose output is wanted.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "scene/level_fixture.h"
#include "terrain/terrain.h"
#include "test_files.h"
#include "ui/ui.h"

namespace {

// Tests of one binary run in parallel in one folder: each writes into a folder of its own.
std::string TestFolder() {
  // An existing folder is accepted with its contents, so files from an earlier run can still be
  // there.
  std::string folder = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::filesystem::create_directories(folder);
  return folder + "/";
}

std::string ReadLog() {
  // Closing first brings buffered text to disk. Whatever is logged afterwards needs the log opened
  // again.
  CloseLogFile();
  return ReadFile(TestFolder() + "debuglog.txt");
}

const char* kBanner = "\n\n    InitModels (load level)\n    ==========";

}  // namespace

// The level files in the test's own folder; the log in debuglog.txt.
class LoadLevelTest : public LevelTest {
 protected:
  // Ends in a slash, so file names are appended directly.
  std::string folder;

  void SetUp() override {
    // The base SetUp comes first because it clears gLevelName, which is set below.
    LevelTest::SetUp();
    folder = TestFolder();
    ASSERT_TRUE(OpenLogFile((folder + "debuglog.txt").c_str()));
    gLevelName = "alpha";
    gGrfPath = folder + "alpha.grf";
    gPidPath = folder + "alpha-130.pid";
    gSwpPath = folder + "alpha-130.swp";
    // Leftovers of an earlier run would let the missing-file tests find a file.
    for (const std::string* path : {&gGrfPath, &gPidPath, &gSwpPath}) std::remove(path->c_str());
  }
  void TearDown() override {
    CloseLogFile();
    LevelTest::TearDown();
  }

  // Each flag decides whether one file is written; a file left out is absent, as SetUp removed it.
  // PID and SWP are written separately for that reason. Textures must be added to the builder
  // before this call.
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

  // The log up to the outcome of the GRF load; tests append " done." or the failure text and
  // compare the whole log.
  std::string Prefix() const {
    return std::string(kBanner) + "\n\nLoading Level 'alpha'\nLoading GRF file: '" + gGrfPath +
           "'...";
  }

  // The box's own text, then the file and the reason on a second line.
  void ExpectErrorBox(const std::string& text, const std::string& detail) {
    // An ASSERT, because the lines below index the first box. It also means that a test must clear
    // the boxes between loads.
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
  // The comparison covers the whole log, so it also proves that no PID line was written.
  EXPECT_EQ(ReadLog(), Prefix() + "\n *** grf.Load failed ***\n " + detail);
  ExpectErrorBox("Could not load GRF file", detail);
  EXPECT_TRUE(pid.palettes.empty());  // never loaded
  EXPECT_TRUE(gSceneObjects.empty());
}

TEST_F(LoadLevelTest, PidOfVersion303StopsBeforeTheSwp) {
  WriteLevel(true, false, true);
  Bytes directory = textures.PidBytes();
  // The version is the first 32-bit number of the directory. The rest stays valid, so the version
  // alone causes the refusal.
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
  EXPECT_FALSE(InitModels());
  const std::string detail = "'" + gSwpPath + "': cannot open the file: No such file or directory";
  EXPECT_EQ(ReadLog(), Prefix() + " done.\nLoading PID file: '" + gPidPath + "'... done." +
                           "\nLoading SWP file: '" + gSwpPath + "'..." +
                           "\n *** swp.Load failed ***\n " + detail);
  ExpectErrorBox("Could not load SWP file", detail);
  EXPECT_TRUE(gSceneObjects.empty());
}

TEST_F(LoadLevelTest, CompleteLoadLogsTheThreeFilesAndBuildsTheScene) {
  WriteLevel(true, true, true);
  // Stale values tell a reset from an addition: without the reset the box's 2 triangles would give
  // 99 + 2 = 101, while gTotalTris is meant to add up, 5 + 2 = 7.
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
    // ReadLog closed the log in the previous round. The check below compares everything after the
    // first "done.", so each round needs a log that starts empty.
    ASSERT_TRUE(OpenLogFile((folder + "debuglog.txt").c_str()));
    // A short or empty SWP file is a warning, not a failure: the load must still return true.
    EXPECT_TRUE(InitModels());
    std::string log = ReadLog();
    size_t at = log.find(done);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.substr(at + done.size()), c.line ? c.line : "") << c.swpBytes;
    // Releases this round's scene before the next InitModels builds another.
    KillModels();
  }
}

// A file that is not a regular one is refused at once (a named pipe would block, a device never
// end) and the reason names what it is.
TEST_F(LoadLevelTest, FilesThatAreNotRegularFilesAreRefusedWithTheirReason) {
  // All three files are good at first, so the one path replaced in each case is the only cause of
  // failure.
  WriteLevel(true, true, true);
  const std::string pipe = folder + "pipe";
  // SetUp does not remove the pipe, and mkfifo fails when the name already exists.
  std::remove(pipe.c_str());
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    // Points at the global path itself, so writing through it changes what InitModels opens.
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
    // The good path is put back after the case, or the next one would fail at the wrong file.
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
  // Builds from memory without InitModels, so no level files are needed and the log holds just
  // what KillModels writes.
  BuildLevel();
  ASSERT_EQ(gSceneObjects.size(), 1u);
  ASSERT_EQ(gTerrainLayers.size(), 1u);
  static int released = 0;
  // The initialiser of a static runs once per process, so the count is set again for a repeated
  // run of the test. Being static, it can be used by the lambda without a capture.
  released = 0;
  gModelReleaseHook = [](ObjectModel&) { ++released; };
  KillModels();
  // The hook is removed before TearDown resets the scene, so it sees the KillModels call alone.
  gModelReleaseHook = nullptr;
  // One release for the box model and one for the ground model, though the ground sits in a
  // terrain layer and not in gSceneObjects.
  EXPECT_EQ(released, 2);
  EXPECT_TRUE(gModelList.empty());
  EXPECT_TRUE(gSceneObjects.empty());
  EXPECT_TRUE(gTerrainLayers.empty());
  EXPECT_EQ(ReadLog(), "\n\n    KillModels\n\n    KillTerrain\n    ===========\n");
}

// File > "Export Level…" and "Export Selected Object…" through the window procedure.
#include <algorithm>
#include <filesystem>

#include "app_fixture.h"
#include "export/export.h"
#include "export/export_fixture.h"
#include "level/level.h"
#include "render/render.h"
#include "scene/scene.h"
#include "views/showhide.h"

namespace {

// Sends the two export commands to the window procedure and checks what the headless platform
// recorded: the file dialogs asked for, the message boxes shown and the .glb left on disk, which
// is read back. Each test starts from a generated level loaded out of its own folder. A test
// queues the dialog's answer in platform.fileAnswers before the command; with the queue empty the
// dialog counts as cancelled. The level, gSelected and gHidden are globals, so TearDown takes the
// level down again.
class ExportCommandTest : public AppTest {
 protected:
  std::string folder;

  // The order matters: old output is removed first so that a file from an earlier run cannot
  // satisfy a check, and the level files and the three paths must be in place before InitModels
  // reads them.
  void SetUp() override {
    AppTest::SetUp();
    folder =
        std::string("export_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(WriteGeneratedLevel(folder, "gen"));
    ResetScene();
    gLevelName = "gen";
    gGrfPath = folder + "/gen.grf";
    gPidPath = folder + "/gen-130.pid";
    gSwpPath = folder + "/gen-130.swp";
    gLevelLoaded = InitModels();
    ASSERT_TRUE(gLevelLoaded);
    // The tests count boxes from zero, so loading must not have shown one.
    ASSERT_TRUE(platform.boxes.empty());
  }

  void TearDown() override {
    // The selection points at an object of the level, so it is dropped before the level goes.
    gSelected = nullptr;
    KillModels();
    ResetScene();
    grf.Clear();
    pid.Clear();
    AppTest::TearDown();
  }

  void Command(int command) { Send(kWmCommand, static_cast<unsigned>(command)); }

  size_t ObjectsIn(const std::string& path) {
    tinygltf::Model model;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // an unreadable file is reported and the count still returned.
    EXPECT_TRUE(ReadGlb(path, model, error)) << error;
    return ObjectNodes(model).size();
  }

  bool HasTerrainMesh(const std::string& path) {
    tinygltf::Model model;
    std::string error;
    EXPECT_TRUE(ReadGlb(path, model, error)) << error;
    return std::any_of(model.nodes.begin(), model.nodes.end(),
                       [](const tinygltf::Node& node) { return node.name == kExportTerrainName; });
  }
};

TEST_F(ExportCommandTest, ExportLevelAsksForTheFileAndSaysWhereItWent) {
  const std::string path = folder + "/level.glb";
  platform.fileAnswers.push_back(path);
  Command(kCmdExportLevel);
  ASSERT_EQ(platform.fileRequests.size(), 1u);
  EXPECT_EQ(platform.fileRequests[0].title, kExportLevelTitle);
  EXPECT_EQ(platform.fileRequests[0].initialFileName, "gen.glb");
  EXPECT_EQ(platform.fileRequests[0].filterPattern, "*.glb");
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].title, kExportLevelTitle);
  // rfind with position 0 matches only at the start, so whatever follows the first line of the
  // text is left open.
  EXPECT_EQ(platform.boxes[0].text.rfind("Written to " + path + "\n", 0), 0u)
      << platform.boxes[0].text;
  EXPECT_NE(platform.boxes[0].style & kBoxIconInformation, 0u);
  EXPECT_EQ(ObjectsIn(path), gSceneObjects.size() + 4);  // and the four terrain tiles

  // A cancelled dialog writes nothing and says nothing.
  Command(kCmdExportLevel);
  // The first command used up the only answer, so this dialog was cancelled: requests go from 1 to
  // 2 while boxes stay at 1.
  EXPECT_EQ(platform.fileRequests.size(), 2u);
  EXPECT_EQ(platform.boxes.size(), 1u);
}

// The file holds what View shows: with the terrain hidden, no terrain mesh.
TEST_F(ExportCommandTest, AHiddenTerrainIsLeftOut) {
  for (bool hidden : {true, false}) {
    gHidden.terrainHidden = hidden;
    const std::string path = folder + (hidden ? "/hidden.glb" : "/shown.glb");
    platform.fileAnswers.push_back(path);
    Command(kCmdExportLevel);
    EXPECT_EQ(HasTerrainMesh(path), !hidden) << path;
  }
  gHidden.terrainHidden = false;
}

// After a load that failed there is nothing to export: no question, no file, a box that says so.
TEST_F(ExportCommandTest, AfterAFailedLoadNothingIsExported) {
  KillModels();
  gGrfPath = folder + "/none.grf";
  gLevelLoaded = InitModels();
  ASSERT_FALSE(gLevelLoaded);
  // Drops any box the failed load showed, so the single box counted below comes from the command.
  platform.boxes.clear();
  for (int command : {kCmdExportLevel, kCmdExportSelected}) {
    // An answer is queued although no dialog is expected: if one did open, a file could be written
    // and the last check would find it.
    platform.fileAnswers.push_back(folder + "/empty.glb");
    Command(command);
    EXPECT_TRUE(platform.fileRequests.empty());
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, "There is nothing to export: no level is loaded.");
    platform.boxes.clear();
    platform.fileAnswers.clear();
  }
  EXPECT_FALSE(std::filesystem::exists(folder + "/empty.glb"));
}

TEST_F(ExportCommandTest, ExportSelectedObjectNeedsASelection) {
  Command(kCmdExportSelected);
  EXPECT_TRUE(platform.fileRequests.empty());
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].title, kExportSelectedTitle);
  EXPECT_NE(platform.boxes[0].text.find("No object is selected"), std::string::npos);

  gSelected = gSceneObjects[4];  // "box again"
  const std::string path = folder + "/box.glb";
  platform.fileAnswers.push_back(path);
  Command(kCmdExportSelected);
  ASSERT_EQ(platform.fileRequests.size(), 1u);
  // The suggested name is the level name, a hyphen and the object name with its space turned into
  // an underscore.
  EXPECT_EQ(platform.fileRequests[0].initialFileName, "gen-box_again.glb");
  ASSERT_EQ(platform.boxes.size(), 2u);
  EXPECT_EQ(platform.boxes[1].text.rfind("Written to " + path, 0), 0u) << platform.boxes[1].text;
  EXPECT_EQ(ObjectsIn(path), 1u);
}

TEST_F(ExportCommandTest, CtrlEAndCtrlShiftEAreTheShortcuts) {
  Key('E');  // alone: nothing
  EXPECT_TRUE(platform.fileRequests.empty());
  EXPECT_TRUE(platform.boxes.empty());
  Send(kWmKeyDown, kVkControl);
  Key('E');
  ASSERT_EQ(platform.fileRequests.size(), 1u);  // cancelled
  EXPECT_EQ(platform.fileRequests[0].title, kExportLevelTitle);
  // Control is still down here, so this E arrives with both modifiers.
  Send(kWmKeyDown, kVkShift);
  Key('E');
  ASSERT_EQ(platform.boxes.size(), 1u);  // nothing selected
  EXPECT_EQ(platform.boxes[0].title, kExportSelectedTitle);
  Send(kWmKeyUp, kVkShift);
  Send(kWmKeyUp, kVkControl);
  // Still the one request from Ctrl+E: without a selection the other command stops before its
  // dialog.
  EXPECT_EQ(platform.fileRequests.size(), 1u);
}

TEST_F(ExportCommandTest, AFailedExportSaysWhyAndLeavesNoFile) {
  const std::string path = folder + "/no such folder/level.glb";
  platform.fileAnswers.push_back(path);
  Command(kCmdExportLevel);
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].text.rfind("Nothing was written to " + path + ":\ncannot create", 0),
            0u)
      << platform.boxes[0].text;
  EXPECT_NE(platform.boxes[0].style & kBoxIconStop, 0u);
  // The missing parent folder makes the export fail, and it must not be created on the way.
  EXPECT_FALSE(std::filesystem::exists(folder + "/no such folder"));
}

}  // namespace

// Reload and recovery through the window procedure on the headless platform: File > Reload keeping
// the camera, the hidden views and the selection, a reload of damaged files keeping the level, the
// files changing on disk with and without unsaved changes, and the recovery file of unsaved
// changes: written after its interval, gone with the changes, offered and restored after a run that
// did not end.
#include <stdlib.h>

#include <filesystem>
#include <functional>

#include "app_fixture.h"
#include "camera/camera.h"
#include "core/safefile.h"
#include "demolevel.h"
#include "edit/edit.h"
#include "formats/formats.h"
#include "geometry/geometry.h"
#include "level/level.h"
#include "render/render.h"
#include "scene/scene.h"
#include "test_files.h"
#include "views/menu.h"
#include "views/showhide.h"

namespace {

namespace fs = std::filesystem;

class ReloadTest : public FolderAppTest {
 protected:
  std::string swp, grfPath, pidPath, original, changed;
  Vector3 towerStart;

  void SetUp() override {
    FolderAppTest::SetUp();
    setenv("VELDVIEW_RECOVERY_SECONDS", "30", 1);
    platform.settingsFolder = (root / "config/VeldView").string();
    swp = WriteDemo();
    grfPath = (root / "demo/data/demo.grf").string();
    pidPath = (root / "demo/data/demo-130.pid").string();
    original = ReadFile(grfPath);
    ASSERT_TRUE(OpenLevel(swp));
    towerStart = Named("demo_tower")->position;
    MakeChangedArchive();
  }

  void TearDown() override {
    unsetenv("VELDVIEW_RECOVERY_SECONDS");
    FolderAppTest::TearDown();
  }

  // The level's GRF as another program would leave it: the house deleted (so the objects after
  // it count one lower), the tower 2 units further in x.
  void MakeChangedArchive() {
    const std::string other = (root / "changed.grf").string();
    ASSERT_TRUE(DoEdit(std::make_unique<DeleteObject>(Named("demo_house")->id), "Delete"));
    MoveTowerBy(Vector3(2, 0, 0));
    std::string error;
    ASSERT_TRUE(SaveLevelArchive(other, error)) << error;
    std::snprintf(grf.path, sizeof grf.path, "%s", gGrfPath.c_str());
    changed = ReadFile(other);
    Command(kCmdUndo);
    Command(kCmdUndo);
    ASSERT_FALSE(HasUnsavedChanges());
  }

  // Written as a careful program writes: a new file renamed over the old.
  static void Replace(const std::string& path, const std::string& bytes) {
    std::string error;
    ASSERT_TRUE(WriteFileSafely(path, std::vector<uint8_t>(bytes.begin(), bytes.end()), &error))
        << error;
  }

  static SceneObject* Named(const std::string& model) {
    for (SceneObject* object : gSceneObjects)
      if (object->model && object->model->name == model) return object;
    return nullptr;
  }
  static void MoveTowerBy(const Vector3& by) {
    SceneObject* tower = Named("demo_tower");
    ASSERT_TRUE(
        DoEdit(std::make_unique<MoveObject>(tower->id, tower->position + by), "Move demo_tower"));
  }
  static void Command(int command) { Send(kWmCommand, static_cast<unsigned>(command)); }
  static void Reload() { KeyWith({kVkControl}, 'R'); }
  // The reloads done, as the log shows them.
  static size_t Reloads() {
    const std::string log = ReadLog(), done = "\nLevel reloaded: ";
    size_t count = 0;
    for (size_t at = log.find(done); at != std::string::npos; at = log.find(done, at + 1)) ++count;
    return count;
  }
  std::string Recovery() const { return RecoveryPath(); }
  const std::string kTitleDemo = std::string(kWindowTitle) + " - demo";
};

TEST_F(ReloadTest, ReloadShowsTheFilesAsTheyAreNowKeepingTheViewAndTheSelection) {
  gCameraPos = Vector3(3, -7, 12);
  gCameraYaw = 33;
  gCameraPitch = -20;
  gSelected = Named("demo_tower");
  gSelectedTri = 1;
  // What the View menu hides stays hidden.
  ASSERT_FALSE(TerrainLayerKeys().empty());
  const int32_t layer = TerrainLayerKeys()[0];
  SetTerrainLayerShown(layer, false);
  Command(kCmdShowSky);
  Command(kCmdShowTerrain);
  ASSERT_TRUE(gHidden.skyHidden && gHidden.terrainHidden);
  Replace(grfPath, changed);
  Reload();
  EXPECT_FALSE(IsTerrainLayerShown(layer));
  EXPECT_TRUE(gHidden.skyHidden);
  EXPECT_TRUE(gHidden.terrainHidden);
  Command(kCmdShowSky);
  Command(kCmdShowTerrain);
  SetTerrainLayerShown(layer, true);
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_EQ(Named("demo_house"), nullptr);
  ASSERT_NE(Named("demo_tower"), nullptr);
  EXPECT_EQ(Named("demo_tower")->position, towerStart + Vector3(2, 0, 0));
  EXPECT_EQ(gCameraPos, Vector3(3, -7, 12));
  EXPECT_EQ(gCameraYaw, 33);
  EXPECT_EQ(gCameraPitch, -20);
  EXPECT_TRUE(gTerrainMarks.heights);  // the next frame builds the heights around the camera
  // Its id moved down with the house gone: found by its name.
  EXPECT_EQ(gSelected, Named("demo_tower"));
  EXPECT_EQ(gSelectedTri, 1);
  EXPECT_EQ(StatusLine(), "Reloaded " + swp);
  EXPECT_EQ(platform.windowTitle, kTitleDemo);

  // The selected object gone from the files: nothing is selected.
  Replace(grfPath, original);
  Reload();
  gSelected = Named("demo_house");
  Replace(grfPath, changed);
  Reload();
  EXPECT_EQ(gSelected, nullptr);
  EXPECT_EQ(gSelectedTri, 0);
}

TEST_F(ReloadTest, AReloadOfDamagedOrMissingFilesKeepsTheLevelInMemoryAndSaysWhy) {
  MoveTowerBy(Vector3(0, 0, 1));
  const struct {
    const char* name;
    std::string path;
    std::function<void()> damage;
  } cases[] = {
      {"GRF cut short", grfPath,
       [&] { Replace(grfPath, original.substr(0, original.size() / 2)); }},
      {"PID missing", pidPath, [&] { fs::rename(pidPath, pidPath + ".away"); }},
      {"SWP missing", swp, [&] { fs::rename(swp, swp + ".away"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string kept = ReadFile(c.path);
    platform.boxes.clear();
    c.damage();
    Reload();
    ASSERT_EQ(platform.boxes.size(), 1u);  // no question about the changes first
    EXPECT_EQ(platform.boxes[0].title, "Reload");
    EXPECT_NE(platform.boxes[0].text.find("stays as it was in memory:\n"), std::string::npos);
    EXPECT_NE(platform.boxes[0].text.find("'" + c.path + "' does not load"), std::string::npos)
        << platform.boxes[0].text;
    EXPECT_EQ(Named("demo_tower")->position, towerStart + Vector3(0, 0, 1));
    EXPECT_TRUE(HasUnsavedChanges());
    EXPECT_TRUE(CanUndo());
    fs::remove(c.path);
    WriteFile(c.path, kept);
  }
  EXPECT_EQ(Reloads(), 0u);
}

// The files are checked before the question about the changes; one that breaks while the question
// is open is found before anything is released, and the level stays as it was.
TEST_F(ReloadTest, AFileThatBreaksBetweenTheCheckAndTheLoadKeepsTheLevel) {
  MoveTowerBy(Vector3(0, 0, 1));
  const size_t objects = gSceneObjects.size();
  platform.whileBoxOpen = [&](const HeadlessPlatform::Box&) {
    platform.whileBoxOpen = nullptr;
    Replace(grfPath, original.substr(0, 100));
  };
  platform.boxAnswers = {kIdNo};  // discard the changes
  Reload();
  ASSERT_EQ(platform.boxes.size(), 2u);
  EXPECT_EQ(platform.boxes[0].title, "Unsaved Changes");
  EXPECT_EQ(platform.boxes[1].title, "Reload");
  EXPECT_NE(platform.boxes[1].text.find("'" + grfPath + "' does not load"), std::string::npos)
      << platform.boxes[1].text;
  EXPECT_TRUE(gLevelLoaded);
  EXPECT_EQ(gSceneObjects.size(), objects);
  EXPECT_EQ(Named("demo_tower")->position, towerStart + Vector3(0, 0, 1));
  EXPECT_TRUE(CanUndo());
  EXPECT_EQ(Reloads(), 0u);

  // Mended, it reloads; the bytes loaded are the ones checked.
  Replace(grfPath, changed);
  platform.boxAnswers = {kIdNo};
  Reload();
  EXPECT_EQ(Reloads(), 1u);
  EXPECT_EQ(Named("demo_tower")->position, towerStart + Vector3(2, 0, 0));
  EXPECT_FALSE(HasUnsavedChanges());
}

TEST_F(ReloadTest, TheReloadCommandAsksAboutUnsavedChangesFirst) {
  MoveTowerBy(Vector3(0, 0, 1));
  platform.boxAnswers = {kIdCancel};
  Reload();
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].title, "Unsaved Changes");
  EXPECT_EQ(Named("demo_tower")->position, towerStart + Vector3(0, 0, 1));
  EXPECT_TRUE(HasUnsavedChanges());

  platform.boxAnswers = {kIdNo};
  Reload();
  EXPECT_EQ(platform.boxes.size(), 2u);
  EXPECT_EQ(Named("demo_tower")->position, towerStart);
  EXPECT_FALSE(HasUnsavedChanges());
  EXPECT_FALSE(CanUndo());
  EXPECT_EQ(ReadFile(grfPath), original);
}

TEST_F(ReloadTest, ChangesOnDiskReloadByThemselvesUnlessTheyAreTheViewersOwnSave) {
  EXPECT_EQ(platform.watchedFiles, (std::vector<std::string>{grfPath, pidPath, swp}));
  // A neighbour of the files changed: the level's own are as loaded.
  WriteFile(root / "demo/data/notes.txt", "x");
  Send(kWmLevelFilesChanged);
  EXPECT_EQ(Reloads(), 0u);

  Replace(grfPath, changed);
  Send(kWmLevelFilesChanged);
  EXPECT_EQ(Reloads(), 1u);
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_EQ(Named("demo_tower")->position, towerStart + Vector3(2, 0, 0));
  EXPECT_EQ(StatusLine(), "Reloaded: files changed on disk");

  // The viewer's own save, with its .bak beside.
  MoveTowerBy(Vector3(0, 0, 1));
  KeyWith({kVkControl}, 'S');
  ASSERT_FALSE(HasUnsavedChanges());
  Send(kWmLevelFilesChanged);
  EXPECT_EQ(Reloads(), 1u);
  // Save As watches the new files.
  platform.fileAnswers.push_back((root / "copy/castle.grf").string());
  fs::create_directories(root / "copy");
  KeyWith({kVkControl, kVkShift}, 'S');
  EXPECT_EQ(platform.watchedFiles[0], (root / "copy/castle.grf").string());
  Send(kWmLevelFilesChanged);
  EXPECT_EQ(Reloads(), 1u);
}

// The user mends the file the viewer could not load: the level appears by itself.
TEST_F(ReloadTest, ALevelThatDidNotLoadLoadsOnceItsFilesAreMended) {
  Replace(grfPath, original.substr(0, 100));
  platform.boxes.clear();
  EXPECT_FALSE(OpenLevel(swp));
  ASSERT_EQ(platform.boxes.size(), 1u);  // "Could not load GRF file"
  EXPECT_EQ(platform.watchedFiles, (std::vector<std::string>{grfPath, pidPath, swp}));
  Replace(grfPath, original);
  Send(kWmLevelFilesChanged);
  EXPECT_TRUE(gLevelLoaded);
  EXPECT_NE(Named("demo_tower"), nullptr);
  EXPECT_EQ(platform.windowTitle, kTitleDemo);
  EXPECT_EQ(platform.boxes.size(), 1u);
}

TEST_F(ReloadTest, ChangesOnDiskAskFirstWhenThereAreUnsavedChanges) {
  MoveTowerBy(Vector3(0, 0, 1));
  Replace(grfPath, changed);
  Send(kWmLevelFilesChanged);  // no answer scripted: the default keeps the changes
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].title, "Files Changed");
  EXPECT_EQ(platform.boxes[0].text,
            "The files of the level 'demo' have changed on disk.\nReload them and discard the "
            "changes that are not saved?");
  EXPECT_EQ(platform.boxes[0].style & 0xF, unsigned{kBoxYesNo});
  EXPECT_NE(platform.boxes[0].style & kBoxDefaultSecond, 0u);
  EXPECT_EQ(Named("demo_tower")->position, towerStart + Vector3(0, 0, 1));
  EXPECT_TRUE(HasUnsavedChanges());
  // Asked once per change.
  Send(kWmLevelFilesChanged);
  EXPECT_EQ(platform.boxes.size(), 1u);

  Replace(grfPath, original);
  platform.boxAnswers = {kIdYes};
  Send(kWmLevelFilesChanged);
  EXPECT_EQ(platform.boxes.size(), 2u);
  EXPECT_EQ(Named("demo_tower")->position, towerStart);
  EXPECT_FALSE(HasUnsavedChanges());
  EXPECT_EQ(Reloads(), 1u);
}

TEST_F(ReloadTest, TheRecoveryFileIsWrittenAfterItsIntervalAndGoesWithTheChanges) {
  EXPECT_EQ(fs::path(Recovery()).parent_path(), root / "config/VeldView");
  const struct {
    const char* name;
    std::function<void()> end;
  } ways[] = {
      {"saved", [] { KeyWith({kVkControl}, 'S'); }},
      {"undone", [] { Command(kCmdUndo); }},
      {"discarded by opening a level", [&] { OpenLevel(swp); }},
      {"discarded by a reload", [] { Reload(); }},
      {"the program ends", [] { StopLevelEditing(); }},
  };
  double now = 1000;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    if (!gLevelLoaded || EditRefusal() != "") {
      ASSERT_TRUE(OpenLevel(swp));
    }
    MoveTowerBy(Vector3(0, 0, 1));
    KeepRecovery(now);
    KeepRecovery(now + 29.9);
    EXPECT_FALSE(fs::exists(Recovery()));
    KeepRecovery(now + 30);
    ASSERT_TRUE(fs::exists(Recovery()));
    // The edited archive, as it is in memory.
    GrfFile recovered;
    ASSERT_TRUE(recovered.Load(Recovery().c_str()));
    EXPECT_EQ(ArchiveDifference(grf, recovered), "");
    const std::string note = ReadFile(fs::path(Recovery()).replace_extension(".info"));
    EXPECT_NE(note.find("\nswp " + swp + "\n"), std::string::npos) << note;
    EXPECT_NE(note.find("\nbase-size " + std::to_string(fs::file_size(grfPath)) + "\n"),
              std::string::npos);

    const std::string path = Recovery();
    way.end();
    KeepRecovery(now + 31);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(fs::path(path).replace_extension(".info")));
    now += 100;
  }
}

// The preview of a move in the view is not in the archive: a recovery file written while the
// move runs holds what was confirmed, and the move still ends as it would have.
TEST_F(ReloadTest, ARecoveryFileWrittenDuringAMoveHoldsTheConfirmedState) {
  MoveTowerBy(Vector3(1, 0, 0));
  SceneObject* tower = Named("demo_tower");
  gSelected = tower;
  SetFlyMode(false);
  ResizeViewport(800, 600);
  for (int key : {int{'G'}, int{'X'}, int{'9'}}) Key(key);
  ASSERT_EQ(RunningMove(), MoveKind::kMove);
  ASSERT_EQ(tower->position, towerStart + Vector3(10, 0, 0));  // the preview shows
  KeepRecovery(1000);
  KeepRecovery(1030);
  ASSERT_TRUE(fs::exists(Recovery()));
  GrfFile recovered;
  ASSERT_TRUE(recovered.Load(Recovery().c_str()));
  RegionEntry entry;
  ASSERT_TRUE(ReadRegionEntry(*recovered.FindBlock(".region"), tower->regionIndex, entry));
  EXPECT_EQ(entry.position, towerStart + Vector3(1, 0, 0));
  EXPECT_EQ(ArchiveDifference(grf, recovered), "");

  Key(kVkReturn);
  EXPECT_EQ(tower->position, towerStart + Vector3(10, 0, 0));
  ASSERT_TRUE(ReadRegionEntry(*grf.FindBlock(".region"), tower->regionIndex, entry));
  EXPECT_EQ(entry.position, towerStart + Vector3(10, 0, 0));
}

TEST_F(ReloadTest, AfterARunThatDidNotEndTheLevelOffersItsChangesAndRestoresThem) {
  const auto crashWithChanges = [&] {
    if (HasUnsavedChanges()) Command(kCmdUndo);
    MoveTowerBy(Vector3(0, 0, 3));
    ASSERT_TRUE(WriteRecovery());
    ResetRecovery();  // the next run knows nothing of this one's file
  };
  // Yes: the level shows the recovered changes, unsaved, its files untouched.
  crashWithChanges();
  platform.boxAnswers = {kIdNo, kIdYes};  // Discard the changes in memory, then restore them
  ASSERT_TRUE(OpenLevel(swp));
  ASSERT_EQ(platform.boxes.size(), 2u);
  EXPECT_EQ(platform.boxes[1].title, "Restore Unsaved Changes");
  EXPECT_EQ(platform.boxes[1].style & 0xF, unsigned{kBoxYesNo});
  EXPECT_EQ(platform.boxes[1].text.find("The level's GRF file has changed"), std::string::npos);
  EXPECT_EQ(Named("demo_tower")->position, towerStart + Vector3(0, 0, 3));
  EXPECT_TRUE(HasUnsavedChanges());
  EXPECT_FALSE(CanUndo());
  EXPECT_EQ(platform.windowTitle, kTitleDemo + "*");
  EXPECT_EQ(ReadFile(grfPath), original);
  EXPECT_EQ(grf.path, gGrfPath);
  KeyWith({kVkControl}, 'S');
  EXPECT_FALSE(fs::exists(Recovery()));
  EXPECT_NE(ReadFile(grfPath), original);

  // No: the file goes, the level is as on disk.
  crashWithChanges();
  platform.boxes.clear();
  platform.boxAnswers = {kIdNo, kIdNo};
  ASSERT_TRUE(OpenLevel(swp));
  EXPECT_EQ(platform.boxes.size(), 2u);
  EXPECT_FALSE(fs::exists(Recovery()));
  EXPECT_FALSE(HasUnsavedChanges());

  // A scripted run does not ask and leaves the file; a GRF changed since says so.
  crashWithChanges();
  platform.boxes.clear();
  gRunOptions.frames = 10;
  platform.boxAnswers = {kIdNo};
  ASSERT_TRUE(OpenLevel(swp));
  EXPECT_EQ(platform.boxes.size(), 1u);
  EXPECT_TRUE(fs::exists(Recovery()));
  gRunOptions.frames = -1;
  Replace(grfPath, changed);
  platform.boxes.clear();
  ASSERT_TRUE(OpenLevel(swp));
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_NE(platform.boxes[0].text.find("The level's GRF file has changed on disk since"),
            std::string::npos)
      << platform.boxes[0].text;
}

}  // namespace

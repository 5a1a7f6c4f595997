// Editing in the window, driven through the window procedure on the headless platform: the undo
// history and its menu entries, Delete Object and Duplicate Object, Save and Save As, the title's
// '*', the question about unsaved changes, and Ctrl shortcuts that leave the camera alone.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "camera/camera.h"
#include "editing_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST_F(EditingTest, UndoAndRedoNameTheirStepAndAreEnabledOnlyWithOne) {
  const Vector3 start = Named("demo_tower")->position;
  EXPECT_FALSE(CanUndo());
  EXPECT_FALSE(CanRedo());
  EXPECT_EQ(UndoLabel(), "&Undo");
  EXPECT_FALSE(RunCommand(kCmdUndo));
  EXPECT_EQ(platform.windowTitle, kTitleDemo);

  MoveTowerBy(Vector3(2, 0, 0));
  EXPECT_EQ(Named("demo_tower")->position, start + Vector3(2, 0, 0));
  EXPECT_EQ(UndoLabel(), "&Undo Move demo_tower");
  EXPECT_FALSE(CanRedo());
  EXPECT_EQ(platform.windowTitle, kTitleDemo + "*");

  KeyWith({kVkControl}, 'Z');
  EXPECT_EQ(Named("demo_tower")->position, start);
  EXPECT_EQ(RedoLabel(), "&Redo Move demo_tower");
  EXPECT_FALSE(CanUndo());
  EXPECT_EQ(platform.windowTitle, kTitleDemo);  // back at the level as opened

  // Both keys of Redo.
  KeyWith({kVkControl, kVkShift}, 'Z');
  EXPECT_EQ(Named("demo_tower")->position, start + Vector3(2, 0, 0));
  Command(kCmdUndo);
  KeyWith({kVkControl}, 'Y');
  EXPECT_EQ(Named("demo_tower")->position, start + Vector3(2, 0, 0));
  EXPECT_EQ(platform.windowTitle, kTitleDemo + "*");

  // A new step drops the one undone; the history window is the platform's.
  KeyWith({kVkControl}, 'Z');
  MoveTowerBy(Vector3(0, 3, 0));
  EXPECT_FALSE(CanRedo());
  Command(kCmdUndoHistory);
  EXPECT_TRUE(platform.history.windowShown);
}

TEST_F(EditingTest, CtrlLettersRunTheirCommandWithoutMovingTheCamera) {
  SelectTower();
  const Vector3 camera = gCameraPos;
  // Held down, as a person holds them: the main loop steps the camera by what is held.
  for (int letter : {'S', 'D', 'Z'}) {
    Send(kWmKeyDown, kVkControl);
    Send(kWmKeyDown, static_cast<unsigned>(letter));
    MoveCameraByKeys();
    Send(kWmKeyUp, static_cast<unsigned>(letter));
    Send(kWmKeyUp, kVkControl);
  }
  EXPECT_EQ(gCameraPos, camera);
  EXPECT_FALSE(gKeys['S'] || gKeys['D'] || gKeys['Z']);
  // They did their commands: saved, duplicated, undone the duplicate.
  EXPECT_TRUE(fs::exists(grf + ".bak"));
  EXPECT_TRUE(CanRedo());
  // Without Ctrl the letter still moves.
  Send(kWmKeyDown, 'S');
  MoveCameraByKeys();
  Send(kWmKeyUp, 'S');
  EXPECT_NE(gCameraPos, camera);
}

TEST_F(EditingTest, DeleteObjectRemovesItFromTheLevelUnlikeTheDeleteKey) {
  EXPECT_FALSE(RunCommand(kCmdDeleteObject));  // nothing selected
  SceneObject* tower = SelectTower();
  const int32_t id = tower->id;
  KeyWith({kVkShift}, kVkDelete);
  EXPECT_EQ(FindEditableObject(id), nullptr);
  EXPECT_EQ(gSelected, nullptr);
  EXPECT_EQ(UndoLabel(), "&Undo Delete demo_tower");
  EXPECT_FALSE(gTerrainMarks.areas.empty());  // its footprint and shadow are painted again

  KeyWith({kVkControl}, 'Z');
  ASSERT_EQ(FindEditableObject(id), tower);
  EXPECT_FALSE(HasUnsavedChanges());

  // The specified Delete only takes it out of view: no step, nothing to save.
  gSelected = tower;
  Key(kVkDelete);
  EXPECT_EQ(gSelected, nullptr);
  EXPECT_FALSE(CanUndo());
  EXPECT_FALSE(HasUnsavedChanges());
}

TEST_F(EditingTest, DuplicateObjectPlacesTheCopyOneStepToTheCameraRightAndSelectsIt) {
  SceneObject* tower = SelectTower();
  const Vector3 at = tower->position;
  Vector3 forward, up, right;
  gCameraYaw = 0;  // looking along +y: right is +x
  GetCameraAxes(forward, up, right);
  ASSERT_GT(right.x, 0.9f);
  KeyWith({kVkControl}, 'D');
  ASSERT_NE(gSelected, tower);
  ASSERT_NE(gSelected, nullptr);
  EXPECT_EQ(gSelected->model, tower->model);
  EXPECT_EQ(gSelected->position, at + Vector3(1, 0, 0));
  EXPECT_EQ(UndoLabel(), "&Undo Duplicate demo_tower");
  const int32_t copy = gSelected->id;

  KeyWith({kVkControl}, 'Z');
  EXPECT_EQ(FindEditableObject(copy), nullptr);
  EXPECT_EQ(gSelected, nullptr);  // the selection went with the copy
  KeyWith({kVkControl}, 'Y');
  EXPECT_NE(FindEditableObject(copy), nullptr);
}

TEST_F(EditingTest, ArrowAndPageKeysMoveTheSelectionOneGridStepAlongTheCameraAxes) {
  SceneObject* tower = SelectTower();
  const Vector3 at = tower->position;
  SetFlyMode(false);
  const struct {
    float yaw;
    int key;
    Vector3 by;
  } cases[] = {
      // Yaw 0 looks along +y with +x to the right; yaw 100 along about +x with -y to the right.
      {0, kVkRight, Vector3(1, 0, 0)},    {0, kVkLeft, Vector3(-1, 0, 0)},
      {0, kVkUp, Vector3(0, 1, 0)},       {0, kVkDown, Vector3(0, -1, 0)},
      {100, kVkRight, Vector3(0, -1, 0)}, {100, kVkLeft, Vector3(0, 1, 0)},
      {100, kVkUp, Vector3(1, 0, 0)},     {100, kVkDown, Vector3(-1, 0, 0)},
      {100, kVkPrior, Vector3(0, 0, 1)},  {100, kVkNext, Vector3(0, 0, -1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.yaw) + " " + std::to_string(c.key));
    gCameraYaw = c.yaw;
    gCameraPitch = -30;  // looking down: forward still means along the ground
    const Vector3 camera = gCameraPos;
    Key(c.key);
    EXPECT_EQ(tower->position, at + c.by);
    EXPECT_EQ(gCameraPos, camera);
    EXPECT_EQ(UndoLabel(), "&Undo Move demo_tower");
    KeyWith({kVkControl}, 'Z');  // one press, one step
    EXPECT_EQ(tower->position, at);
    EXPECT_FALSE(CanUndo());
  }
}

TEST_F(EditingTest, ShiftWithLeftOrRightTurnsTheSelectionBy15DegreesAboutTheVertical) {
  SceneObject* tower = SelectTower();
  const Vector3 turned = tower->rotation;
  const float step = 15.0f * 3.14159265f / 180.0f;
  SetFlyMode(false);
  // Presses more than a second apart: each its own step.
  const auto press = [](int key) {
    SetEditClock(EditClock() + 2);
    KeyWith({kVkShift}, key);
  };
  press(kVkLeft);
  EXPECT_NEAR(tower->rotation.z, turned.z + step, 1e-5f);
  EXPECT_EQ(tower->rotation.x, turned.x);
  EXPECT_EQ(tower->rotation.y, turned.y);
  press(kVkLeft);
  EXPECT_NEAR(tower->rotation.z, turned.z + 2 * step, 1e-5f);
  EXPECT_EQ(UndoLabel(), "&Undo Turn demo_tower");
  KeyWith({kVkControl}, 'Z');
  EXPECT_NEAR(tower->rotation.z, turned.z + step, 1e-5f);
  press(kVkRight);
  EXPECT_NEAR(tower->rotation.z, turned.z, 1e-5f);
  press(kVkUp);  // Shift turns with left and right only
  EXPECT_EQ(UndoLabel(), "&Undo Turn demo_tower");
  KeyWith({kVkControl}, 'Z');
  KeyWith({kVkControl}, 'Z');
  EXPECT_EQ(tower->rotation, turned);
  EXPECT_FALSE(CanUndo());
}

TEST_F(EditingTest, MoveKeysDoNothingInFlyingModeOrWithoutASelection) {
  SceneObject* tower = SelectTower();
  const Vector3 at = tower->position, turned = tower->rotation;
  ASSERT_TRUE(gFlyMode);
  for (int key : {kVkLeft, kVkRight, kVkUp, kVkDown, kVkPrior, kVkNext}) {
    Key(key);
    KeyWith({kVkShift}, key);
  }
  SetFlyMode(false);
  gSelected = nullptr;
  for (int key : {kVkLeft, kVkRight, kVkUp, kVkDown, kVkPrior, kVkNext}) {
    Key(key);
    KeyWith({kVkShift}, key);
  }
  SelectTower();
  KeyWith({kVkControl}, kVkRight);
  EXPECT_EQ(tower->position, at);
  EXPECT_EQ(tower->rotation, turned);
  EXPECT_FALSE(CanUndo());
}

TEST_F(EditingTest, TheGridStepMenuSetsTheStepOfMovesAndDuplicatesAndIsKept) {
  SceneObject* tower = SelectTower();
  const Vector3 at = tower->position;
  SetFlyMode(false);
  gCameraYaw = 0;
  EXPECT_TRUE(IsGridStepChosen(kCmdGridStep + 1));  // 1 unit by default
  Command(kCmdGridStep + 2);
  EXPECT_EQ(platform.ReadSetting("Editing/GridStep"), "4");
  for (int i = 0; i < kGridStepCount; ++i) {
    EXPECT_EQ(platform.menuChecks[kCmdGridStep + i], i == 2);
    EXPECT_EQ(IsGridStepChosen(kCmdGridStep + i), i == 2);
  }
  Key(kVkPrior);
  EXPECT_EQ(tower->position, at + Vector3(0, 0, 4));
  KeyWith({kVkControl}, 'D');
  EXPECT_EQ(gSelected->position, at + Vector3(4, 0, 4));

  // Read back at the next start; a value that is no step gives the default.
  const struct {
    const char* saved;
    float step;
  } cases[] = {{"0.25", 0.25f}, {"16", 16}, {"4", 4}, {"0,25", 1}, {"", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    platform.WriteSetting("Editing/GridStep", c.saved);
    ResetEditCommands();
    SelectTower();
    const Vector3 from = tower->position;
    Key(kVkNext);
    EXPECT_EQ(tower->position, from - Vector3(0, 0, c.step));
  }
}

TEST_F(EditingTest, SaveWritesTheChangeKeepsTheOriginalAndClearsTheMark) {
  MoveTowerBy(Vector3(2, 0, 0));
  KeyWith({kVkControl}, 'S');
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_EQ(FileContents(grf + ".bak"), original);
  EXPECT_NE(FileContents(grf), original);
  EXPECT_EQ(platform.windowTitle, kTitleDemo);
  EXPECT_EQ(StatusLine(), "Saved " + grf);
  // Undo after the save is a change again; redo brings the saved state back.
  KeyWith({kVkControl}, 'Z');
  EXPECT_EQ(platform.windowTitle, kTitleDemo + "*");
  KeyWith({kVkControl}, 'Y');
  EXPECT_EQ(platform.windowTitle, kTitleDemo);

  // The saved file opens with the tower moved.
  const Vector3 moved = Named("demo_tower")->position;
  ASSERT_TRUE(OpenLevel(swp));
  EXPECT_EQ(Named("demo_tower")->position, moved);
  EXPECT_TRUE(platform.boxes.empty());  // nothing unsaved: no question
}

TEST_F(EditingTest, AFailedSaveSaysWhyAndKeepsTheChangesUnsaved) {
  MoveTowerBy(Vector3(2, 0, 0));
  SetSafeFileWriteLimit(100);
  Command(kCmdSave);
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].title, "Save");
  EXPECT_EQ(platform.boxes[0].text.rfind("The level could not be saved to '" + grf + "':\n", 0), 0u)
      << platform.boxes[0].text;
  EXPECT_NE(platform.boxes[0].text.find("No space left on device"), std::string::npos);
  EXPECT_EQ(FileContents(grf), original);
  EXPECT_TRUE(HasUnsavedChanges());
}

TEST_F(EditingTest, SaveAsWritesALevelThatOpensAndContinuesOnIt) {
  MoveTowerBy(Vector3(0, 0, 1));
  const Vector3 moved = Named("demo_tower")->position;
  fs::create_directories(root / "copies");
  platform.fileAnswers.push_back((root / "copies/castle.grf").string());
  KeyWith({kVkControl, kVkShift}, 'S');
  ASSERT_EQ(platform.fileRequests.size(), 1u);
  EXPECT_EQ(platform.fileRequests[0].initialFileName, "demo.grf");
  EXPECT_TRUE(platform.boxes.empty());
  for (const char* name : {"castle.grf", "castle-130.pid", "castle-130.swp"})
    EXPECT_TRUE(fs::exists(root / "copies" / name)) << name;
  EXPECT_EQ(FileContents(root / "copies/castle-130.swp"), FileContents(swp));
  EXPECT_EQ(FileContents(grf), original);  // the first level stays as it was
  EXPECT_EQ(gGrfPath, (root / "copies/castle.grf").string());
  EXPECT_EQ(platform.windowTitle, std::string(kWindowTitle) + " - castle");

  ASSERT_TRUE(OpenLevel((root / "copies/castle-130.swp").string()));
  EXPECT_EQ(gLevelName, "castle");
  EXPECT_EQ(Named("demo_tower")->position, moved);
}

TEST_F(EditingTest, OpeningAnotherLevelAsksAboutUnsavedChanges) {
  const Vector3 start = Named("demo_tower")->position;
  MoveTowerBy(Vector3(2, 0, 0));
  // Cancel: the level and its changes stay.
  platform.boxAnswers = {kIdCancel};
  platform.fileAnswers.push_back(swp);
  KeyWith({kVkControl}, 'O');
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].title, "Unsaved Changes");
  EXPECT_EQ(platform.boxes[0].style & 0xF, unsigned{kBoxSaveDiscardCancel});
  EXPECT_EQ(platform.boxes[0].text,
            "The level 'demo' has changes that are not saved.\nSave them before closing the "
            "level?");
  EXPECT_EQ(Named("demo_tower")->position, start + Vector3(2, 0, 0));
  EXPECT_TRUE(HasUnsavedChanges());

  // Discard: the level opens again as it is on disk.
  platform.boxAnswers = {kIdNo};
  platform.droppedFiles.push_back(swp);
  Send(kWmDropFiles);
  EXPECT_EQ(platform.boxes.size(), 2u);
  EXPECT_EQ(Named("demo_tower")->position, start);
  EXPECT_EQ(FileContents(grf), original);
  EXPECT_FALSE(HasUnsavedChanges());

  // Save: written first, then opened with the change.
  MoveTowerBy(Vector3(2, 0, 0));
  platform.boxAnswers = {kIdYes};
  ASSERT_TRUE(OpenLevel(swp));
  EXPECT_EQ(platform.boxes.size(), 3u);
  EXPECT_EQ(Named("demo_tower")->position, start + Vector3(2, 0, 0));
}

// File > Exit, its key Alt+F4 and the window's close box are one request each: one question
// with unsaved changes, none without; "Cancel" keeps the program running, "Discard" ends it.
TEST_F(EditingTest, EveryWayOfClosingAsksOnceOnlyWithUnsavedChanges) {
  const std::pair<const char*, void (*)()> ways[] = {{"Exit", [] { Command(kCmdExit); }},
                                                     {"Alt+F4", [] { KeyWith({kVkMenu}, kVkF4); }},
                                                     {"close box", [] { Send(kWmClose); }}};
  for (auto [name, close] : ways) {
    platform.messages.clear();
    close();
    EXPECT_TRUE(platform.boxes.empty()) << name;
    EXPECT_TRUE(QuitPosted()) << name;
  }

  MoveTowerBy(Vector3(2, 0, 0));
  size_t asked = 0;
  for (auto [name, close] : ways) {
    platform.messages.clear();
    platform.boxAnswers = {kIdCancel};
    close();
    EXPECT_EQ(platform.boxes.size(), ++asked) << name;
    EXPECT_FALSE(QuitPosted()) << name;
    platform.boxAnswers = {kIdNo};
    close();
    EXPECT_EQ(platform.boxes.size(), ++asked) << name;
    EXPECT_TRUE(QuitPosted()) << name;
  }
  EXPECT_EQ(FileContents(grf), original);
  EXPECT_TRUE(HasUnsavedChanges());
}

// Alt+F4 as the window system delivers it to the main loop: its key messages, with the keys still
// reported held while the question is open. The loop asks once and runs on after "Cancel"; after
// "Discard" it ends before the next frame.
TEST_F(EditingTest, TheMainLoopAsksOncePerAltF4) {
  MoveTowerBy(Vector3(2, 0, 0));
  auto pressAltF4 = [&] {
    platform.messages.clear();
    QueueKeyDown(kVkMenu);
    QueueKeyDown(kVkF4);
    platform.keysDown = {kVkMenu, kVkF4};
  };
  pressAltF4();
  platform.boxAnswers = {kIdCancel};
  gRunOptions.frames = 3;
  EXPECT_EQ(RunMainLoop(), 0);
  EXPECT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.swapCount, 3);

  pressAltF4();
  platform.boxAnswers = {kIdNo};
  EXPECT_EQ(RunMainLoop(), 0);
  EXPECT_EQ(platform.boxes.size(), 2u);
  EXPECT_EQ(platform.swapCount, 3);
  EXPECT_EQ(FileContents(grf), original);
}

TEST_F(EditingTest, TheNextFrameTakesTheTerrainMarks) {
  MoveTowerBy(Vector3(2, 0, 0));
  ASSERT_FALSE(gTerrainMarks.areas.empty());
  ASSERT_TRUE(RenderFrame());
  EXPECT_TRUE(gTerrainMarks.areas.empty());
  EXPECT_FALSE(gTerrainMarks.heights);
  KeyWith({kVkControl}, 'Z');
  EXPECT_FALSE(gTerrainMarks.areas.empty());
}

// The scene build lays a terrain-surface object on the ground; its entry keeps the height it was
// given, and no way of moving or turning it in the window loses that height.
TEST_F(EditingTest, ATerrainTileKeepsItsStoredHeightWhateverMovesIt) {
  SceneObject* field = Named("demo_field");
  ASSERT_NE(field, nullptr);
  ASSERT_EQ(gTerrainLayers.count(2), 1u);
  ASSERT_EQ(gTerrainLayers[2].front(), field);
  const float shown = field->position.z;
  Placement stored;
  ASSERT_TRUE(StoredPlacement(field->id, stored));
  MoveObject raise(field->id, Vector3(stored.position.x, stored.position.y, 7.5f));
  std::string error;
  ASSERT_TRUE(raise.Apply(gDocument, error)) << error;
  ASSERT_EQ(field->position.z, shown);
  gSelected = field;
  SetFlyMode(false);
  ResizeViewport(800, 600);
  Command(kCmdProperties);
  const auto panelEdit = [&](const char* name, const char* value) {
    PropertyRequest request;
    request.kind = PropertyRequest::kSet;
    request.objectId = field->id;
    request.name = name;
    request.value = value;
    request.placement = true;
    platform.properties.requests.push_back(request);
    Send(kWmPropertiesEdit);
  };
  const struct {
    const char* path;
    std::function<void()> move;
  } paths[] = {
      {"arrow key", [] { Key(kVkRight); }},
      {"shift and arrow", [] { KeyWith({kVkShift}, kVkLeft); }},
      {"G",
       [] {
         for (int key : {int{'G'}, int{'X'}, int{'2'}, int{kVkReturn}}) Key(key);
       }},
      {"R",
       [] {
         for (int key : {int{'R'}, int{'9'}, int{'0'}, int{kVkReturn}}) Key(key);
       }},
      {"panel position", [&] { panelEdit("Position X", "20"); }},
      {"panel rotation", [&] { panelEdit("Rotation Z", "45"); }},
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path.path);
    SetEditClock(EditClock() + 10);  // each its own step
    const std::string before = UndoLabel();
    path.move();
    EXPECT_NE(UndoLabel(), before);
    ASSERT_TRUE(StoredPlacement(field->id, stored));
    EXPECT_EQ(stored.position.z, 7.5f);
    EXPECT_EQ(field->position.z, shown);
    EXPECT_EQ(platform.properties.content.fields[2].value, "7.5");  // Position Z
  }
}

// A redo that cannot apply (here: its object went behind the history's back) leaves the step
// undone, says why and keeps the title.
TEST_F(EditingTest, AFailedRedoLeavesTheStepUndoneAndSaysWhy) {
  MoveTowerBy(Vector3(2, 0, 0));
  KeyWith({kVkControl}, 'Z');
  DeleteObject gone(Named("demo_tower")->id);
  std::string error;
  ASSERT_TRUE(gone.Apply(gDocument, error)) << error;
  KeyWith({kVkControl}, 'Y');
  EXPECT_TRUE(CanRedo());
  EXPECT_FALSE(CanUndo());
  EXPECT_EQ(StatusLine().rfind("Redo Move demo_tower failed: ", 0), 0u) << StatusLine();
  EXPECT_EQ(platform.windowTitle, kTitleDemo);
  EXPECT_FALSE(HasUnsavedChanges());
  // Once the object is back the same step applies.
  gone.Revert(gDocument);
  KeyWith({kVkControl}, 'Y');
  EXPECT_TRUE(CanUndo());
  EXPECT_EQ(platform.windowTitle, kTitleDemo + "*");
}

// Held or repeated keys, and typing in one field, make a run of the same change to the same object
// that is one undo step; a pause of more than a second, another kind of change and an undo or a
// redo in between begin a new one.
TEST_F(EditingTest, ARunOfTheSameChangeWithinASecondIsOneStep) {
  SceneObject* tower = SelectTower();
  const Vector3 at = tower->position, turned = tower->rotation;
  SetFlyMode(false);
  gCameraYaw = 0;  // right is +x
  // Right held for 1.5 s: the key repeats 23 times.
  for (int i = 0; i < 23; ++i) {
    SetEditClock(100 + i * 0.065);
    Send(kWmKeyDown, kVkRight);
  }
  Send(kWmKeyUp, kVkRight);
  EXPECT_EQ(tower->position, at + Vector3(23, 0, 0));
  KeyWith({kVkControl}, 'Z');
  EXPECT_EQ(tower->position, at);
  EXPECT_FALSE(CanUndo());
  KeyWith({kVkControl}, 'Y');
  EXPECT_EQ(tower->position, at + Vector3(23, 0, 0));

  SetEditClock(102);
  Key(kVkRight);  // after a redo
  SetEditClock(103.5);
  Key(kVkRight);  // after a pause
  SetEditClock(103.6);
  KeyWith({kVkShift}, kVkLeft);  // a turn
  KeyWith({kVkControl}, 'Z');
  EXPECT_EQ(tower->rotation, turned);
  EXPECT_EQ(tower->position, at + Vector3(25, 0, 0));
  KeyWith({kVkControl}, 'Z');
  EXPECT_EQ(tower->position, at + Vector3(24, 0, 0));
  KeyWith({kVkControl}, 'Z');
  EXPECT_EQ(tower->position, at + Vector3(23, 0, 0));

  // Typing in one field: the value as it was before the first key comes back.
  SceneObject* monument = Named("demo_monument");
  for (float diffuse : {0.5f, 0.25f, 0.125f}) {
    SetEditClock(EditClock() + 0.3);
    PropertyValue value;
    value.type = ValueType::Float;
    value.floatValue = diffuse;
    ASSERT_TRUE(DoEdit(std::make_unique<SetProperty>(monument->id, "Diffuse", value),
                       "Set Diffuse on demo_monument"));
  }
  EXPECT_EQ(gValueTable.FindMember(monument->propertiesIndex, "Diffuse")->floatValue, 0.125f);
  KeyWith({kVkControl}, 'Z');
  EXPECT_EQ(gValueTable.FindMember(monument->propertiesIndex, "Diffuse")->floatValue, 1.0f);
  EXPECT_EQ(UndoLabel(), "&Undo Move demo_tower");
}

// The program's start values leave no move running and no stamps of a level loaded before.
TEST_F(EditingTest, TheStartValuesForgetTheMoveAndTheLoadedFiles) {
  SelectTower();
  SetFlyMode(false);
  Key('G');
  ASSERT_EQ(RunningMove(), MoveKind::kMove);
  ASSERT_TRUE(LoadedGrfStamp().exists);
  ResetEditCommands();
  EXPECT_EQ(RunningMove(), MoveKind::kNone);
  EXPECT_FALSE(LoadedGrfStamp().exists);
}

// The history window moves in the history without a command: the title follows at once.
TEST_F(EditingTest, TheTitleFollowsTheHistoryWhoeverMovesInIt) {
  MoveTowerBy(Vector3(2, 0, 0));
  ASSERT_EQ(platform.windowTitle, kTitleDemo + "*");
  platform.history.Undo();
  EXPECT_EQ(platform.windowTitle, kTitleDemo);
  platform.history.Redo();
  EXPECT_EQ(platform.windowTitle, kTitleDemo + "*");
  platform.history.SetClean();
  EXPECT_EQ(platform.windowTitle, kTitleDemo);
}

// The history keeps its newest steps up to its limit; a save whose place went is no longer clean.
TEST_F(EditingTest, TheHistoryKeepsItsNewestStepsUpToItsLimit) {
  platform.history.limit = 3;
  const Vector3 start = Named("demo_tower")->position;
  for (int i = 0; i < 5; ++i) {
    SetEditClock(100 + 10 * i);  // each its own step
    MoveTowerBy(Vector3(1, 0, 0));
    if (i == 0) KeyWith({kVkControl}, 'S');
  }
  int undone = 0;
  while (CanUndo()) {
    Command(kCmdUndo);
    ++undone;
  }
  EXPECT_EQ(undone, 3);
  EXPECT_EQ(Named("demo_tower")->position, start + Vector3(2, 0, 0));
  EXPECT_TRUE(HasUnsavedChanges());  // the saved place was the first step's
  EXPECT_EQ(platform.windowTitle, kTitleDemo + "*");
}

}  // namespace

namespace {

// Save As writes regular files and new names only: each refused target says why and leaves the
// level's files, its paths and its changes as they were; a symbolic link is followed.
TEST_F(EditingTest, SaveAsRefusesTargetsThatAreNotRegularFilesOrTheLevelsOwn) {
  MoveTowerBy(Vector3(0, 0, 1));
  const fs::path folder = root / "targets";
  fs::create_directories(folder);
  const std::string textures = FileContents(swp);
  class Target {
   public:
    const char* what;
    std::string name;            // chosen as NAME.grf
    std::function<bool()> make;  // false: the system cannot make it here
    const char* refusal;
  };
  auto at = [&](const char* file) { return (folder / file).string(); };
  const std::vector<Target> targets = {
      {"a named pipe", "pipe", [&] { return mkfifo(at("pipe.grf").c_str(), 0644) == 0; },
       "is a named pipe"},
      {"a device node", "null",
       [&] { return mknod(at("null.grf").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
       "is a device"},
      {"a directory", "dir", [&] { return fs::create_directory(at("dir.grf")); }, "is a directory"},
      {"a read-only file", "ro",
       [&] {
         std::FILE* file = std::fopen(at("ro.grf").c_str(), "w");
         return file && std::fclose(file) == 0 && chmod(at("ro.grf").c_str(), 0444) == 0;
       },
       "is a read-only file"},
      // (A link to the level's SWP file as the new SWP file is that file already: not copied.)
      {"a link to the level's SWP file as the new PID file", "linked",
       [&] { return symlink(fs::absolute(swp).c_str(), at("linked-130.pid").c_str()) == 0; },
       "is the level's SWP file"},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(t.what);
    if (!t.make()) {
      std::printf("skipped: %s cannot be made here\n", t.what);
      continue;
    }
    platform.boxes.clear();
    platform.fileAnswers.push_back(at((t.name + ".grf").c_str()));
    KeyWith({kVkControl, kVkShift}, 'S');
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_NE(platform.boxes[0].text.find(t.refusal), std::string::npos) << platform.boxes[0].text;
    EXPECT_EQ(FileContents(swp), textures);
    EXPECT_EQ(FileContents(grf), original);
    EXPECT_EQ(gGrfPath, grf);
    EXPECT_TRUE(HasUnsavedChanges());
  }

  platform.boxes.clear();
  std::FILE* real = std::fopen(at("real.grf").c_str(), "w");
  ASSERT_TRUE(real && std::fclose(real) == 0);
  ASSERT_EQ(symlink("real.grf", at("link.grf").c_str()), 0);
  platform.fileAnswers.push_back(at("link.grf"));
  KeyWith({kVkControl, kVkShift}, 'S');
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_TRUE(fs::is_symlink(at("link.grf")));
  GrfFile saved;
  EXPECT_TRUE(saved.Load(at("real.grf").c_str())) << saved.loadError;
}

}  // namespace

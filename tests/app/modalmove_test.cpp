// Moves in the view through the window procedure on the headless platform: G and R with the
// mouse and with typed numbers, the axis limits, confirming and cancelling, the one history step,
// and the keys a move owns while it runs.
#include <cmath>
#include <vector>

#include "camera/camera.h"
#include "editing_fixture.h"
#include "terrain/terrain.h"

namespace {

constexpr float kDegree = 3.14159265358979f / 180.0f;
constexpr int kMinus = 0xBD, kPeriod = 0xBE, kKeypad2 = 0x62;

class MoveInViewTest : public EditingTest {
 protected:
  SceneObject* tower = nullptr;
  Vector3 at, turned;
  std::vector<uint8_t> level;  // the archive's bytes before the move

  void SetUp() override {
    EditingTest::SetUp();
    if (HasFatalFailure()) return;
    ResizeViewport(800, 600);
    SetFlyMode(false);
    tower = SelectTower();
    ASSERT_NE(tower, nullptr);
    at = tower->position;
    turned = tower->rotation;
    ASSERT_TRUE(::grf.SaveToMemory(level));
  }

  static void Keys(const std::vector<int>& keys) {
    for (int key : keys) Key(key);
  }
  static void MouseTo(int x, int y) { Send(kWmMouseMove, 0, MakeLParam(x, y)); }
  bool LevelAsBefore() const {
    std::vector<uint8_t> now;
    return ::grf.SaveToMemory(now) && now == level;
  }
  // Where the view shows a world point, window pixels with y down.
  static void Project(const Vector3& point, float& x, float& y) {
    Vector3 forward, up, right;
    GetCameraAxes(forward, up, right);
    const Vector3 d = point - gCameraPos;
    const float focal = 300 / std::tan(30 * kDegree);
    x = 400 + Dot(d, right) / Dot(d, forward) * focal;
    y = 300 - Dot(d, up) / Dot(d, forward) * focal;
  }
  // Looking down at the tower from the south-west, so that no axis is seen end on.
  void LookAtTower() {
    gCameraPos = at + Vector3(-12, -16, 9);
    gCameraYaw = 35;
    gCameraPitch = 25;
  }
};

TEST_F(MoveInViewTest, TypedNumbersMoveAndTurnExactlyAsOneStep) {
  const struct {
    std::vector<int> keys;
    Vector3 by;
    float degrees;
    const char* status;  // while the move runs, before Return
  } cases[] = {
      {{'G', 'X', '2'}, Vector3(2, 0, 0), 0, "Move demo_tower along x: 2"},
      {{'G', 'Y', kMinus, '1', kPeriod, '5'},
       Vector3(0, -1.5f, 0),
       0,
       "Move demo_tower along y: -1.5"},
      {{'G', 'Z', kPeriod, '2', '5'}, Vector3(0, 0, 0.25f), 0, "Move demo_tower along z: .25"},
      // Without a limit the number is along x; X twice lifts the limit again.
      {{'G', '3'}, Vector3(3, 0, 0), 0, "Move demo_tower along x: 3"},
      {{'G', 'X', 'X', 'Y', '4'}, Vector3(0, 4, 0), 0, "Move demo_tower along y: 4"},
      // Backspace takes back a digit, a second '-' the sign; the keypad's digits count.
      {{'G', 'X', '2', '7', kVkBack, kMinus, kMinus},
       Vector3(2, 0, 0),
       0,
       "Move demo_tower along x: 2"},
      {{'G', 'X', kKeypad2, kPeriod, kPeriod, '5'},
       Vector3(2.5f, 0, 0),
       0,
       "Move demo_tower along x: 2.5"},
      // R turns about the vertical whatever X, Y or Z say.
      {{'R', '9', '0'}, Vector3(), 90, "Turn demo_tower: 90 degrees"},
      {{'R', 'X', kMinus, '4', '5'}, Vector3(), -45, "Turn demo_tower: -45 degrees"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    Keys(c.keys);
    EXPECT_EQ(StatusLine().rfind(c.status, 0), 0u) << StatusLine();
    EXPECT_FALSE(CanUndo());  // the preview is no step
    Key(kVkReturn);
    EXPECT_EQ(RunningMove(), MoveKind::kNone);
    EXPECT_EQ(tower->position, at + c.by);
    EXPECT_NEAR(tower->rotation.z, turned.z + c.degrees * kDegree, 1e-6f);
    EXPECT_EQ(tower->rotation.x, turned.x);
    EXPECT_EQ(tower->rotation.y, turned.y);
    EXPECT_EQ(UndoLabel(), c.degrees != 0 ? "&Undo Turn demo_tower" : "&Undo Move demo_tower");
    EXPECT_EQ(platform.windowTitle, kTitleDemo + "*");
    KeyWith({kVkControl}, 'Z');
    EXPECT_FALSE(CanUndo());
    EXPECT_EQ(tower->position, at);
    EXPECT_EQ(tower->rotation, turned);
    EXPECT_TRUE(LevelAsBefore());
  }
}

TEST_F(MoveInViewTest, EscapeAndRightClickPutTheObjectBackExactly) {
  LookAtTower();
  for (bool rightClick : {false, true}) {
    SCOPED_TRACE(rightClick ? "right click" : "Escape");
    for (int kind : {'G', 'R'}) {
      MouseTo(400, 300);
      Key(kind);
      ASSERT_NE(RunningMove(), MoveKind::kNone);
      MouseTo(470, 260);
      ASSERT_TRUE(tower->position != at || tower->rotation != turned);
      EXPECT_TRUE(LevelAsBefore());  // the preview is not in the archive
      Keys({'Z', '5'});
      if (rightClick) {
        Send(kWmRButtonDown, 0, MakeLParam(470, 260));
      } else {
        Key(kVkEscape);
      }
      EXPECT_EQ(RunningMove(), MoveKind::kNone);
      EXPECT_EQ(tower->position, at);
      EXPECT_EQ(tower->rotation, turned);
      EXPECT_TRUE(LevelAsBefore());
      EXPECT_FALSE(CanUndo());
      EXPECT_EQ(platform.windowTitle, kTitleDemo);
      EXPECT_FALSE(gFlyMode);  // this Escape was the move's
      EXPECT_EQ(gSelected, tower);
    }
  }
  // A move that goes nowhere leaves no step either.
  Keys({'G', kVkReturn, 'R', '0', kVkReturn});
  EXPECT_FALSE(CanUndo());
}

TEST_F(MoveInViewTest, TheObjectFollowsTheCursorOnItsLevelOrAlongTheAxis) {
  LookAtTower();
  float x = 0, y = 0;
  Project(at, x, y);
  ASSERT_GT(x, 100);
  ASSERT_LT(x, 700);
  ASSERT_GT(y, 100);
  ASSERT_LT(y, 500);
  const int startX = static_cast<int>(std::lround(x)), startY = static_cast<int>(std::lround(y));

  // Wherever the cursor starts, above the horizon too, the object goes as far as the cursor on
  // the screen, at its height.
  MouseTo(startX - 150, 20);
  Key('G');
  MouseTo(startX - 60, 10);
  Project(tower->position, x, y);
  EXPECT_NEAR(x - static_cast<float>(startX + 90), 0, 1.5f);
  EXPECT_NEAR(y - static_cast<float>(startY - 10), 0, 1.5f);
  EXPECT_EQ(tower->position.z, at.z);
  Key(kVkEscape);

  // Grabbed where it stands, it stays under the cursor.
  MouseTo(startX, startY);
  Key('G');
  MouseTo(startX + 90, startY - 40);
  MouseTo(startX + 120, startY + 50);
  Project(tower->position, x, y);
  EXPECT_NEAR(x - static_cast<float>(startX + 120), 0, 1.5f);
  EXPECT_NEAR(y - static_cast<float>(startY + 50), 0, 1.5f);
  EXPECT_EQ(tower->position.z, at.z);
  EXPECT_EQ(StatusLine().rfind("Move demo_tower: ", 0), 0u) << StatusLine();

  // Limited to y: the other coordinates stay; on screen it moves as far along its axis as the
  // cursor went across it.
  Key('Y');
  EXPECT_EQ(tower->position.x, at.x);
  EXPECT_EQ(tower->position.z, at.z);
  EXPECT_GT(std::fabs(tower->position.y - at.y), 0.5f);
  Key('Z');
  EXPECT_EQ(tower->position.x, at.x);
  EXPECT_EQ(tower->position.y, at.y);
  EXPECT_LT(tower->position.z, at.z);  // the cursor went down the screen
  EXPECT_EQ(StatusLine().rfind("Move demo_tower along z: -", 0), 0u) << StatusLine();

  // A left click confirms where it is, as one step, and picks nothing.
  Key('Z');
  Send(kWmLButtonDown, kMkLButton, MakeLParam(startX + 60, startY));
  EXPECT_EQ(RunningMove(), MoveKind::kNone);
  EXPECT_EQ(gSelected, tower);
  Project(tower->position, x, y);
  EXPECT_NEAR(x - static_cast<float>(startX + 60), 0, 1.5f);
  EXPECT_NEAR(y - static_cast<float>(startY), 0, 1.5f);
  EXPECT_EQ(UndoLabel(), "&Undo Move demo_tower");
  KeyWith({kVkControl}, 'Z');
  EXPECT_FALSE(CanUndo());
  EXPECT_TRUE(LevelAsBefore());

  // R: the cursor to the right turns it to the right (clockwise from above).
  MouseTo(startX, startY);
  Key('R');
  MouseTo(startX + static_cast<int>(90 * kTurnPixelsPerDegree), startY + 30);
  EXPECT_NEAR(tower->rotation.z, turned.z - 90 * kDegree, 1e-5f);
  EXPECT_EQ(StatusLine().rfind("Turn demo_tower: -90.00 degrees", 0), 0u) << StatusLine();
  Key(kVkReturn);
  EXPECT_EQ(UndoLabel(), "&Undo Turn demo_tower");
}

TEST_F(MoveInViewTest, ARunningMoveOwnsTheKeysAndTheOthersKeepTheirMeaningOutsideIt) {
  const Vector3 camera = gCameraPos;
  const float speed = gMoveSpeed;
  Send(kWmKeyDown, 'W');  // held when the move starts: the camera stops
  Key('G');
  for (int key :
       std::vector<int>{'W', 'A', 'S', 'D', 'X', 'Z',       'Q',     kVkSpace, '1', '6', 'H',
                        'L', 'M', 'B', 'V', 'T', kVkDelete, kVkLeft, kVkPrior, 'G', 'R'}) {
    SCOPED_TRACE(key);
    Send(kWmKeyDown, static_cast<unsigned>(key));
    MoveCameraByKeys();
    Send(kWmKeyUp, static_cast<unsigned>(key));
  }
  KeyWith({kVkControl}, 'Z');
  KeyWith({kVkShift}, kVkDelete);
  EXPECT_EQ(RunningMove(), MoveKind::kMove);
  EXPECT_EQ(gCameraPos, camera);
  EXPECT_EQ(gMoveSpeed, speed);
  EXPECT_TRUE(gShowHelp);
  EXPECT_TRUE(gLighting);
  EXPECT_TRUE(gDrawModelsWithoutMaterials);
  EXPECT_EQ(gInfoWnd, nullptr);
  EXPECT_EQ(gSelected, tower);
  EXPECT_NE(FindEditableObject(tower->id), nullptr);
  Key(kVkEscape);
  EXPECT_FALSE(gFlyMode);
  EXPECT_FALSE(CanUndo());

  // Outside a move: G and R start none in flying mode, with Ctrl or without a selection; the
  // keys do what they always did.
  gSelected = nullptr;
  Key('G');
  EXPECT_EQ(RunningMove(), MoveKind::kNone);
  SelectTower();
  KeyWith({kVkControl}, 'G');
  EXPECT_EQ(RunningMove(), MoveKind::kNone);
  SetFlyMode(true);
  Key('R');
  EXPECT_EQ(RunningMove(), MoveKind::kNone);
  Send(kWmKeyDown, 'X');
  MoveCameraByKeys();
  Send(kWmKeyUp, 'X');
  EXPECT_NE(gCameraPos, camera);
  Key('H');
  EXPECT_FALSE(gShowHelp);
  Key(kVkEscape);
  EXPECT_FALSE(gFlyMode);
  Key(kVkRight);
  EXPECT_EQ(UndoLabel(), "&Undo Move demo_tower");
  Send(kWmRButtonDown, 0, MakeLParam(400, 300));  // a right click outside a move does nothing
  EXPECT_EQ(gSelected, tower);
  Key(kVkDelete);
  EXPECT_EQ(gSelected, nullptr);
}

TEST_F(MoveInViewTest, CommandsClosingLosingTheFocusAndTheHistoryCancelTheMoveFirst) {
  const std::vector<std::pair<unsigned, unsigned long long>> interruptions = {
      {kWmCommand, kCmdSave},
      {kWmActivate, MakeWParam(kWaInactive, 0)},
      {kWmClose, 0},
  };
  for (const auto& [message, wParam] : interruptions) {
    SCOPED_TRACE(message);
    Keys({'G', 'X', '5'});
    ASSERT_NE(tower->position, at);
    Send(message, wParam);
    EXPECT_EQ(RunningMove(), MoveKind::kNone);
    EXPECT_EQ(tower->position, at);
    EXPECT_TRUE(LevelAsBefore());
    EXPECT_FALSE(CanUndo());
  }
  // The save wrote the level as it was.
  EXPECT_EQ(FileContents(grf), std::string(level.begin(), level.end()));
  EXPECT_TRUE(QuitPosted());  // nothing unsaved: the close went on

  // The history window changes the history without a message: the move goes back first.
  gCameraYaw = 0;
  Key(kVkRight);
  Keys({'G', 'Y', '5'});
  platform.history.Undo();
  EXPECT_EQ(RunningMove(), MoveKind::kNone);
  EXPECT_EQ(tower->position, at);
  EXPECT_TRUE(LevelAsBefore());
  Keys({'G', 'Y', '5'});
  platform.history.Redo();
  EXPECT_EQ(RunningMove(), MoveKind::kNone);
  EXPECT_EQ(tower->position, at + Vector3(1, 0, 0));
}

TEST_F(MoveInViewTest, TheGroundFollowsTheConfirmedMove) {
  Keys({'G', 'X', '4'});
  ASSERT_TRUE(RenderFrame());  // the preview's marks are taken by the frame
  Key(kVkReturn);
  EXPECT_TRUE(gTerrainMarks.heights);  // the tower's foot shapes the ground
  ASSERT_FALSE(gTerrainMarks.areas.empty());
  // The old place and the new one are painted again.
  bool oldPlace = false, newPlace = false;
  for (const GroundArea& area : gTerrainMarks.areas) {
    auto covers = [&](const Vector3& p) {
      return area.minX <= p.x && p.x <= area.maxX && area.minY <= p.y && p.y <= area.maxY;
    };
    oldPlace = oldPlace || covers(at);
    newPlace = newPlace || covers(at + Vector3(4, 0, 0));
  }
  EXPECT_TRUE(oldPlace);
  EXPECT_TRUE(newPlace);
  ASSERT_TRUE(RenderFrame());
  EXPECT_TRUE(gTerrainMarks.areas.empty());
}

}  // namespace

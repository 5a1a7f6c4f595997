// The outliner through the window procedure on the headless platform: the tree fed while the dock
// is shown and after each change of the objects, the selection one with the view's both ways,
// greyed groups, the flight to an object, and the dock's state in the menu and the settings.
#include <stdlib.h>

#include <cmath>
#include <filesystem>

#include "app_fixture.h"
#include "camera/camera.h"
#include "core/core.h"
#include "demolevel.h"
#include "edit/edit.h"
#include "geometry/geometry.h"
#include "level/level.h"
#include "render/render.h"
#include "scene/scene.h"
#include "views/menu.h"
#include "views/showhide.h"

namespace {

namespace fs = std::filesystem;

class OutlinerTest : public FolderAppTest {
 protected:
  void SetUp() override {
    FolderAppTest::SetUp();
    ASSERT_TRUE(OpenLevel(WriteDemo()));
  }

  void TearDown() override {
    ShowAllViews();
    FolderAppTest::TearDown();
  }

  static SceneObject* Named(const std::string& name) {
    for (SceneObject* object : gSceneObjects)
      if (object->name == name) return object;
    return nullptr;
  }
  static void Command(int command) { Send(kWmCommand, static_cast<unsigned>(command)); }

  const OutlinerGroup* Group(const std::string& name) const {
    for (const OutlinerGroup& group : platform.outliner.groups)
      if (group.name == name) return &group;
    return nullptr;
  }
  // The group of the fed tree that holds the object's row, or "" when none does.
  std::string GroupOf(int32_t id) const {
    for (const OutlinerGroup& group : platform.outliner.groups)
      for (const OutlinerRow& row : group.rows)
        if (row.id == id) return group.name;
    return "";
  }
  std::vector<std::string> GroupNames() const {
    std::vector<std::string> names;
    for (const OutlinerGroup& group : platform.outliner.groups) names.push_back(group.name);
    return names;
  }
};

TEST_F(OutlinerTest, TheTreeIsFedWhenTheDockShowsWithEveryObjectByClassAndLayer) {
  Send(kWmMouseMove);
  EXPECT_EQ(platform.outliner.treesSet, 0);  // nothing is fed to a hidden dock
  EXPECT_FALSE(platform.menuChecks[kCmdOutliner]);

  Command(kCmdOutliner);
  EXPECT_TRUE(platform.outliner.shown);
  EXPECT_TRUE(platform.menuChecks[kCmdOutliner]);
  EXPECT_EQ(platform.settings["View/Outliner"], "1");
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"CInstance", "CSky", "Terrain Layer 1",
                                                    "Terrain Layer 2", "Terrain Layer 3"}));
  const SceneObject* tower = Named("Tower");
  ASSERT_NE(tower, nullptr);
  const OutlinerGroup* instances = Group("CInstance");
  ASSERT_NE(instances, nullptr);
  const auto row = std::find_if(instances->rows.begin(), instances->rows.end(),
                                [&](const OutlinerRow& r) { return r.id == tower->id; });
  ASSERT_NE(row, instances->rows.end());
  EXPECT_EQ(*row, (OutlinerRow{tower->id, "Tower", "CInstance", "demo_tower"}));
  EXPECT_EQ(Group("Terrain Layer 3")->rows.front().model, "demo_path");
  EXPECT_EQ(Group("Terrain Layer 3")->rows.front().className, "CTerrainObj");
  // Every placed object is in the tree once.
  size_t rows = 0;
  for (const OutlinerGroup& group : platform.outliner.groups) rows += group.rows.size();
  size_t objects = gSceneObjects.size();
  for (const auto& [key, layer] : gTerrainLayers) objects += layer.size();
  EXPECT_EQ(rows, objects);

  // A message that changes no object feeds nothing again.
  const int fed = platform.outliner.treesSet;
  Send(kWmMouseMove);
  EXPECT_EQ(platform.outliner.treesSet, fed);

  // The user closes the dock: the check mark and the setting follow.
  platform.outliner.shown = false;
  Send(kWmMouseMove);
  EXPECT_FALSE(platform.menuChecks[kCmdOutliner]);
  EXPECT_EQ(platform.settings.count("View/Outliner"), 0u);
}

TEST_F(OutlinerTest, DeleteDuplicateUndoAndRedoUpdateTheRows) {
  Command(kCmdOutliner);
  SceneObject* tower = Named("Tower");
  const int32_t towerId = tower->id;
  gSelected = tower;
  KeyWith({kVkShift}, kVkDelete);  // Delete Object
  EXPECT_EQ(GroupOf(towerId), "");
  EXPECT_EQ(platform.outliner.selected, 0);
  KeyWith({kVkControl}, 'Z');
  EXPECT_EQ(GroupOf(towerId), "CInstance");

  gSelected = FindEditableObject(towerId);
  KeyWith({kVkControl}, 'D');  // Duplicate Object selects the copy
  ASSERT_NE(gSelected, nullptr);
  const int32_t copyId = gSelected->id;
  EXPECT_NE(copyId, towerId);
  EXPECT_EQ(GroupOf(copyId), "CInstance");
  EXPECT_EQ(platform.outliner.selected, copyId);
  KeyWith({kVkControl}, 'Z');
  EXPECT_EQ(GroupOf(copyId), "");
  EXPECT_EQ(platform.outliner.selected, 0);
  KeyWith({kVkControl}, 'Y');
  EXPECT_EQ(GroupOf(copyId), "CInstance");

  // Undo and redo from the history window, outside any message, are fed with the next frame.
  platform.history.Undo();
  EXPECT_EQ(GroupOf(copyId), "CInstance");
  SyncOutliner();
  EXPECT_EQ(GroupOf(copyId), "");

  // The Delete key takes the object out of the scene, and out of the tree.
  gSelected = FindEditableObject(towerId);
  Key(kVkDelete);
  EXPECT_EQ(GroupOf(towerId), "");
}

TEST_F(OutlinerTest, TheSelectionIsOneWithTheViewsBothWays) {
  Command(kCmdOutliner);
  // A click in the middle of the view picks the monument: its row is selected.
  Send(kWmLButtonDown, 0, MakeLParam(400, 300));
  ASSERT_NE(gSelected, nullptr);
  EXPECT_EQ(gSelected->name, "Monument");
  EXPECT_EQ(platform.outliner.selected, gSelected->id);

  // A row selects its object, outlined without a picked triangle.
  SceneObject* tower = Named("Tower");
  Send(kWmOutlinerSelect, 0, tower->id);
  EXPECT_EQ(gSelected, tower);
  EXPECT_EQ(gSelectedTri, -1);
  EXPECT_EQ(platform.outliner.selected, tower->id);

  // A row takes a running move back first.
  SetFlyMode(false);
  const Vector3 at = tower->position;
  Key('G');
  Send(kWmMouseMove, 0, MakeLParam(500, 250));
  ASSERT_EQ(RunningMove(), MoveKind::kMove);
  Send(kWmOutlinerSelect, 0, Named("House")->id);
  EXPECT_EQ(RunningMove(), MoveKind::kNone);
  EXPECT_EQ(tower->position, at);
  EXPECT_EQ(gSelected, Named("House"));
  Send(kWmOutlinerSelect, 0, tower->id);

  // Rows of no object in the scene leave the selection as it is.
  for (long long id : {0LL, 99999LL}) {
    Send(kWmOutlinerSelect, 0, id);
    EXPECT_EQ(gSelected, tower) << id;
  }

  // Hiding the class greys its group; its objects are no longer selected, nor selectable.
  Command(kCmdShowClassFirst);  // CInstance
  ASSERT_TRUE(Group("CInstance"));
  EXPECT_TRUE(Group("CInstance")->hidden);
  EXPECT_FALSE(Group("CSky")->hidden);
  EXPECT_EQ(GroupOf(tower->id), "CInstance");  // still listed
  EXPECT_EQ(gSelected, nullptr);
  EXPECT_EQ(platform.outliner.selected, 0);
  Send(kWmOutlinerSelect, 0, tower->id);
  EXPECT_EQ(gSelected, nullptr);
  Command(kCmdShowClassFirst);
  EXPECT_FALSE(Group("CInstance")->hidden);

  // A hidden layer is greyed too.
  Command(kCmdShowLayerFirst);
  EXPECT_TRUE(Group("Terrain Layer 1")->hidden);
  EXPECT_FALSE(Group("Terrain Layer 2")->hidden);
}

TEST_F(OutlinerTest, ADoubleClickFliesTheCameraToFrameTheObject) {
  SceneObject* tower = Named("Tower");
  const Vector3 start = gCameraPos;
  const double now = TimeNow();
  Send(kWmOutlinerActivate, 0, tower->id);
  ASSERT_TRUE(CameraFlying());
  StepCameraFlight(now + 0.25);  // half way, if the message took no time
  EXPECT_TRUE(CameraFlying());
  EXPECT_GT(Length(gCameraPos - start), 0.1f);
  StepCameraFlight(now + 10);
  EXPECT_FALSE(CameraFlying());

  // The camera looks at the centre of the tower's bounds, which fill two thirds of the view.
  const Vector3 centre = (tower->boundsMin + tower->boundsMax) * 0.5f;
  const float radius = Length(tower->boundsMax - tower->boundsMin) * 0.5f;
  const Vector3 toCentre = centre - gCameraPos;
  const Vector3 forward = RotateByCamera(kForward);
  EXPECT_GT(Dot(toCentre * (1 / Length(toCentre)), forward), 0.999f);
  EXPECT_NEAR(std::asin(radius / Length(toCentre)) * 180 / 3.14159265f, 20, 0.5);
  // From the side the camera came from.
  EXPECT_LT(Length(gCameraPos - start), Length(centre - start));

  // No flight to an object not in the scene.
  Send(kWmOutlinerActivate, 0, 99999);
  EXPECT_FALSE(CameraFlying());
}

TEST_F(OutlinerTest, TheFramingYawTurnsTheShortWay) {
  SceneObject* tower = Named("Tower");
  struct Case {
    float yaw;
    float expected;  // where the tower is, seen from the camera's start, nearest to yaw
  } cases[] = {{0, 0}, {720, 720}, {-350, -360}};
  Vector3 position;
  float yaw = 0, pitch = 0;
  gCameraYaw = 0;
  FramingCamera(*tower, position, yaw, pitch);
  const float base = yaw;
  EXPECT_GT(base, 0);
  EXPECT_LT(base, 90);
  for (const Case& c : cases) {
    gCameraYaw = c.yaw;
    FramingCamera(*tower, position, yaw, pitch);
    EXPECT_NEAR(yaw, c.expected + base, 1e-3) << c.yaw;
  }
}

TEST_F(OutlinerTest, AnOpenDockComesBackAtTheNextStartButNotInAScriptedRun) {
  RestoreOutliner();
  EXPECT_FALSE(platform.outliner.shown);
  platform.WriteSetting("View/Outliner", "1");
  gRunOptions.frames = 10;
  RestoreOutliner();
  EXPECT_FALSE(platform.outliner.shown);
  gRunOptions.frames = -1;
  RestoreOutliner();
  EXPECT_TRUE(platform.outliner.shown);
  EXPECT_TRUE(platform.menuChecks[kCmdOutliner]);
  EXPECT_FALSE(platform.outliner.groups.empty());
}

}  // namespace

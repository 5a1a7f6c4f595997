/*
 * Feeds window messages to the program through the fixture's Send and Key helpers and checks the
 * globals they change: options, camera, selection, window size and terrain. Effects outside those
 * globals, such as menu check marks, cursor state and posted messages, are read from the platform
 * object. The tests count on the fixture's starting state, for example flying mode on and help
 * shown, and several send messages in sequence because each result depends on the state left by
 * the one before.
 */
#include <GL/gl.h>

#include "app_fixture.h"
#include "camera/camera.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"

namespace {

using WindowProcedureTest = AppTest;

TEST_F(WindowProcedureTest, MenuTogglesSetTheirCheckMarks) {
  struct Case {
    int command;
    bool* option;
    bool initial;
  } cases[] = {{kCmdFreezeUpdate, &gFreezeUpdate, false},
               {kCmdDrawOutline, &gDrawOutline, false},
               {kCmdFreezeFrustum, &gFreezeFrustum, false},
               {kCmdFog, &gFog, true},
               {kCmdShadows, &gShadows, true}};
  // Two commands per option show that it flips both ways and that the check mark follows the new
  // value each time.
  for (const Case& c : cases) {
    EXPECT_EQ(*c.option, c.initial) << c.command;
    Send(kWmCommand, static_cast<unsigned>(c.command));
    EXPECT_EQ(*c.option, !c.initial) << c.command;
    EXPECT_EQ(platform.menuChecks[c.command], !c.initial) << c.command;
    Send(kWmCommand, static_cast<unsigned>(c.command));
    EXPECT_EQ(*c.option, c.initial) << c.command;
    EXPECT_EQ(platform.menuChecks[c.command], c.initial) << c.command;
  }
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(WindowProcedureTest, KeyToggles) {
  Key('M');
  EXPECT_FALSE(gDrawModelsWithoutMaterials);
  Key('M');
  EXPECT_TRUE(gDrawModelsWithoutMaterials);
  Key('H');
  EXPECT_FALSE(gShowHelp);
  // The first H also ends the help timeout, and showing the help again does not restart it.
  EXPECT_FALSE(gHelpTimeout);
  Key('H');
  EXPECT_TRUE(gShowHelp);
  EXPECT_FALSE(gHelpTimeout);
  EXPECT_TRUE(platform.menuChecks.empty());
}

TEST_F(WindowProcedureTest, LTwiceRestoresLightingAndShadows) {
  Key('L');
  EXPECT_FALSE(gLighting);
  EXPECT_FALSE(gShadows);
  Key('L');
  EXPECT_TRUE(gLighting);
  EXPECT_TRUE(gShadows);
  EXPECT_EQ(platform.menuChecks.count(kCmdShadows), 0u);  // L leaves the check mark alone
}

TEST_F(WindowProcedureTest, LThenShadowsMenuTurnsShadowsBackOnWithLightingOff) {
  Key('L');
  // L has already turned shadows off, so the menu command flips them on again. It acts on gShadows
  // alone and leaves lighting off.
  Send(kWmCommand, kCmdShadows);
  EXPECT_TRUE(gShadows);
  EXPECT_FALSE(gLighting);
  EXPECT_TRUE(platform.menuChecks[kCmdShadows]);  // the check mark shows the new value
}

TEST_F(WindowProcedureTest, HeldHTogglesWithEveryAutoRepeat) {
  for (int repeat = 1; repeat <= 3; ++repeat) {
    Send(kWmKeyDown, 'H');
    // Help starts shown, so repeats 1, 2 and 3 give hidden, shown, hidden. The key release
    // afterwards clears gKeys but toggles nothing.
    EXPECT_EQ(gShowHelp, repeat % 2 == 0) << repeat;
    EXPECT_TRUE(gKeys['H']);
  }
  Send(kWmKeyUp, 'H');
  EXPECT_FALSE(gKeys['H']);
  EXPECT_FALSE(gShowHelp);
}

TEST_F(WindowProcedureTest, KeyCodesBeyondTheTableAreIgnored) {
  EXPECT_EQ(Send(kWmKeyDown, 256), 0);
  // As a signed 32-bit number this code would be -1 and slip past a check of the upper bound
  // alone.
  EXPECT_EQ(Send(kWmKeyDown, 0xFFFFFFFFull), 0);
}

TEST_F(WindowProcedureTest, EscapeSwitchesBetweenFlyingAndSelection) {
  // The sums are chosen to be odd and even: (100 + 917) / 2 is 508 after truncation, (50 + 710) /
  // 2 is exactly 380.
  platform.windowRect = WindowRect{100, 50, 917, 710};
  Key(kVkEscape);
  EXPECT_FALSE(gFlyMode);
  EXPECT_FALSE(platform.mouseCaptured);
  Key(kVkEscape);
  EXPECT_TRUE(gFlyMode);
  EXPECT_TRUE(platform.mouseCaptured);
  EXPECT_FALSE(platform.cursorVisible);
  EXPECT_TRUE(gIgnoreMouseMove);
  EXPECT_EQ(platform.cursorX, 508);  // centre of the window rectangle, integer division
  EXPECT_EQ(platform.cursorY, 380);
}

TEST_F(WindowProcedureTest, TheMoveCausedByReCentringIsIgnored) {
  SetFlyMode(true);
  // SetFlyMode moves the cursor to the centre, which itself causes a mouse move. That message must
  // be swallowed once, or the camera would jump on entering flying mode.
  Send(kWmMouseMove, 0, MakeLParam(400, 300));  // the re-centring of SetFlyMode
  EXPECT_EQ(gCameraYaw, 0);
  Send(kWmMouseMove, 0, MakeLParam(410, 305));  // the user moves
  // Each pixel turns the camera by 0.4 degrees: 10 right gives 4 of yaw, 5 down gives 2 of pitch.
  EXPECT_FLOAT_EQ(gCameraYaw, 4.0f);
  EXPECT_FLOAT_EQ(gCameraPitch, 2.0f);
  // A move that turned the camera re-centres the cursor again, so the next message is once more
  // marked to be ignored.
  EXPECT_TRUE(gIgnoreMouseMove);
  Send(kWmMouseMove, 0, MakeLParam(400, 300));  // back to the centre: ignored
  EXPECT_FLOAT_EQ(gCameraYaw, 4.0f);
  EXPECT_FLOAT_EQ(gCameraPitch, 2.0f);
  Send(kWmMouseMove, 0, MakeLParam(395, 300));
  EXPECT_FLOAT_EQ(gCameraYaw, 2.0f);
  // The ignored move still recorded its position, which is why the next one is measured from 400
  // and not from 410: -5 pixels take yaw from 4 to 2.
  EXPECT_EQ(gPrevMouseX, 400);
  EXPECT_EQ(gMouseX, 395);
}

TEST_F(WindowProcedureTest, MouseMovesInSelectionModeOnlyRecordThePosition) {
  SetFlyMode(false);
  Send(kWmMouseMove, 0, MakeLParam(10, 20));
  Send(kWmMouseMove, 0, MakeLParam(-5, 40));  // signed words
  EXPECT_EQ(gMouseX, -5);
  EXPECT_EQ(gMouseY, 40);
  EXPECT_EQ(gPrevMouseX, 10);
  EXPECT_EQ(gCameraYaw, 0);
}

TEST_F(WindowProcedureTest, ShiftMouseMovePans) {
  SetFlyMode(true);
  Send(kWmMouseMove, 0, MakeLParam(400, 300));
  Send(kWmMouseMove, kMkShift, MakeLParam(400, 250));
  // 50 pixels up at 0.02 units a pixel move the camera 1 unit forward from its start at y = -3.
  EXPECT_FLOAT_EQ(gCameraPos.y, -3 + 1.0f);
  EXPECT_EQ(gCameraYaw, 0);
}

// Sets up six objects with ids 1 to 6, the first three in the scene list and the rest in terrain
// layers -1 and 2. The fourth object lies in both layers, which lets a test tell which occurrence
// is deleted. The objects belong to the fixture, and the lists only point to them.
class DeleteTest : public AppTest {
 protected:
  SceneObject objects[6];
  void SetUp() override {
    AppTest::SetUp();
    for (int i = 0; i < 6; ++i) objects[i].id = i + 1;
    gSceneObjects = {&objects[0], &objects[1], &objects[2]};
    gTerrainLayers[-1] = {&objects[3]};
    gTerrainLayers[2] = {&objects[4], &objects[3], &objects[5]};
  }
};

TEST_F(DeleteTest, WithoutSelectionNothingChanges) {
  Key(kVkDelete);
  EXPECT_EQ(gSceneObjects.size(), 3u);
  EXPECT_EQ(gTerrainLayers[2].size(), 3u);
}

TEST_F(DeleteTest, SceneObjectIsRemovedKeepingTheOrder) {
  gSelected = &objects[1];
  Key(kVkDelete);
  EXPECT_EQ(gSceneObjects, (std::vector<SceneObject*>{&objects[0], &objects[2]}));
  EXPECT_EQ(gRemovedObjects, std::vector<SceneObject*>{&objects[1]});  // freed with the level
  EXPECT_EQ(gSelected, nullptr);
}

TEST_F(DeleteTest, TerrainObjectIsReplacedByTheLastOfItsLayer) {
  gSelected = &objects[4];
  Key(kVkDelete);
  // Unlike the scene list, a layer does not keep its order: the last entry fills the gap, turning
  // {5th, 4th, 6th} into {6th, 4th}.
  EXPECT_EQ(gTerrainLayers[2], (std::vector<SceneObject*>{&objects[5], &objects[3]}));
  EXPECT_EQ(gSelected, nullptr);
  // Only the first occurrence in key order goes.
  gSelected = &objects[3];
  Key(kVkDelete);
  // Layer -1 comes before layer 2, so its entry goes and the one in layer 2 stays.
  EXPECT_TRUE(gTerrainLayers[-1].empty());
  EXPECT_EQ(gTerrainLayers[2].size(), 2u);
}

TEST_F(DeleteTest, ClickThatHitsNothingKeepsTheSelection) {
  gSelected = &objects[2];
  gSelectedTri = 7;
  Send(kWmLButtonDown, kMkLButton, MakeLParam(400, 300));
  EXPECT_EQ(gSelected, &objects[2]);
  EXPECT_EQ(gSelectedTri, 7);
  EXPECT_EQ(gMouseX, 400);
}

TEST_F(DeleteTest, PickedNamesSelectTheObjectWithThatId) {
  // The first name is the object's id and the second the triangle, so 6 selects objects[5] with
  // triangle 3.
  const unsigned terrainHit[2] = {6, 3};
  SelectPickedObject(terrainHit);
  EXPECT_EQ(gSelected, &objects[5]);
  EXPECT_EQ(gSelectedTri, 3);
  // Ids start at 1 here, so 0 matches no object and the previous selection stays.
  const unsigned noObject[2] = {0, 0};
  SelectPickedObject(noObject);
  EXPECT_EQ(gSelected, &objects[5]);
}

TEST_F(WindowProcedureTest, SizeWithHeight0UsesHeight1) {
  Send(kWmSize, 0, MakeLParam(640, 0));
  EXPECT_EQ(gWindowWidth, 640);
  // A height of 0 would make the aspect ratio a division by zero. Raised to 1, it gives 640 / 1.
  EXPECT_EQ(gWindowHeight, 1);
  EXPECT_FLOAT_EQ(gAspect, 640.0f);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 640);
  EXPECT_EQ(viewport[3], 1);
  Send(kWmSize, 0, MakeLParam(800, 600));
  EXPECT_FLOAT_EQ(gAspect, 800.0f / 600.0f);
}

TEST_F(WindowProcedureTest, MinimiseAndRestore) {
  // Shown beforehand, so that hiding it on restore can be observed.
  platform.cursorVisible = true;
  // The low word holds the activation state and the high word the minimised flag. Only the two
  // together, inactive and minimised, stop the program.
  Send(kWmActivate, MakeWParam(kWaInactive, 1));
  EXPECT_FALSE(gActive);
  Send(kWmActivate, MakeWParam(kWaActive, 0));
  EXPECT_TRUE(gActive);
  EXPECT_FALSE(platform.cursorVisible);  // flying mode hides it again
  Send(kWmActivate, MakeWParam(kWaInactive, 0));
  EXPECT_TRUE(gActive);  // deactivated, not minimised
}

TEST_F(WindowProcedureTest, CloseAndExitPostTheQuitRequest) {
  // Command 0 stands for the close message in this loop, the other value for the menu's exit
  // command.
  for (unsigned long long command : {0ull, static_cast<unsigned long long>(kCmdExit)}) {
    platform.messages.clear();
    if (command == 0) {
      Send(kWmClose);
    } else {
      Send(kWmCommand, command);
    }
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages.front().message, kWmQuit);
    EXPECT_EQ(platform.messages.front().wParam, 0u);
  }
}

TEST_F(WindowProcedureTest, BAndVOpenOrClearTheInfoWindow) {
  Key('B');
  ASSERT_EQ(windows.windows.size(), 1u);
  // Gives V something to clear. V must reuse the window that B opened, so the count stays at 1.
  InfoPrint("old text");
  Key('V');
  EXPECT_EQ(windows.windows.size(), 1u);
  EXPECT_EQ(windows.windows[0]->text, "");
}

TEST_F(WindowProcedureTest, TRebuildsTheHeightsAroundTheCameraOnlyWithTheTerrainOn) {
  ResetTerrain();
  gCameraPos = Vector3(500, -300, 5);
  Key('T');
  // With the terrain off T must build nothing, even though the camera has a position.
  EXPECT_TRUE(gHeightGrid.heights.empty());

  gTerrainEnabled = true;
  InitTerrain();
  Vector3 first = gHeightGrid.origin;
  gCameraPos = Vector3(900, 100, 5);
  Key('T');
  // The grid's origin follows the camera one to one: 900 - 500 and 100 - (-300) are both 400.
  EXPECT_EQ(gHeightGrid.origin.x - first.x, 400);
  EXPECT_EQ(gHeightGrid.origin.y - first.y, 400);
  ResetTerrain();
}

}  // namespace

#include "app_fixture.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "camera/camera.h"
#include "core/core.h"
#include "demolevel.h"
#include "edit/edit.h"
#include "egl_context.h"
#include "glsupport/glsupport.h"
#include "level/level.h"
#include "location/location.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "test_files.h"

namespace {

HeadlessGLContext* gGL = nullptr;

// One log per test, in the temporary working folder that tests/test_main.cpp gives the program.
std::string LogPath() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string("log_") + test->test_suite_name() + "_" + test->name() + ".txt";
}

}  // namespace

void AppTest::SetUpTestSuite() {
  gGL = new HeadlessGLContext;
  ASSERT_TRUE(gGL->Create(800, 600));
}

void AppTest::TearDownTestSuite() {
  delete gGL;
  gGL = nullptr;
}

void AppTest::SetUp() {
  SetPlatform(&platform);
  SetTextWindowHost(&windows);
  ResetAppState();
  ResetCamera();
  ResetRenderOptions();
  ResetClock();
  ResetLocation();  // else CreateGLWindow loads the level an earlier test named
  gRunOptions = RunOptions();
  gSceneObjects.clear();
  gTerrainLayers.clear();
  gRemovedObjects.clear();
  gInfoWnd = nullptr;
  OpenLogFile(LogPath().c_str());
}

void AppTest::TearDown() {
  // CreateGLWindow switched the terrain on for the extensions and the buffer released here.
  gPBuffer.Destroy();
  ResetGLExtensions();
  ResetTerrain();
  CloseLogFile();
  gInfoWnd = nullptr;
  gSceneObjects.clear();
  gTerrainLayers.clear();
  gRemovedObjects.clear();
  SetTextWindowHost(nullptr);
  SetPlatform(nullptr);
}

std::string AppTest::ReadLog() {
  return ReadFile(LogPath());
}

void FolderAppTest::SetUp() {
  AppTest::SetUp();
  ResetSaveHistory();
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // Tests run at the same time never share a folder.
  root = std::filesystem::current_path() /
         (std::string("vv_") + test->test_suite_name() + "_" + test->name());
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "home");
  // No registry values: the level files are found beside the SWP file or not at all.
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("WINEPREFIX", (root / "no-wine").c_str(), 1);
}

void FolderAppTest::TearDown() {
  StopLevelEditing();
  KillModels();
  ResetScene();
  ResetLocation();
  AppTest::TearDown();
  std::filesystem::remove_all(root);
}

std::string FolderAppTest::WriteDemo(const std::string& folder) {
  std::string error;
  EXPECT_TRUE(WriteDemoLevel((root / folder).string(), error)) << error;
  return (root / folder / "demo-130.swp").string();
}

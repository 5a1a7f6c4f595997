#include "app_fixture.h"

#include <fstream>
#include <sstream>

#include "camera/camera.h"
#include "core/core.h"
#include "egl_context.h"
#include "glsupport/glsupport.h"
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

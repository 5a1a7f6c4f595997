#include "app_fixture.h"

#include <fstream>
#include <sstream>

#include "camera/camera.h"
#include "core/core.h"
#include "egl_context.h"
#include "render/render.h"
#include "scene/scene.h"

namespace {

HeadlessGLContext* gGL = nullptr;
constexpr const char* kLogPath = "app_test_log.txt";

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
  gRunOptions = RunOptions();
  gSceneObjects.clear();
  gTerrainLayers.clear();
  gInfoWnd = nullptr;
  OpenLogFile(kLogPath);
}

void AppTest::TearDown() {
  CloseLogFile();
  gInfoWnd = nullptr;
  gSceneObjects.clear();
  gTerrainLayers.clear();
  SetTextWindowHost(nullptr);
  SetPlatform(nullptr);
}

std::string AppTest::ReadLog() {
  std::ifstream in(kLogPath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

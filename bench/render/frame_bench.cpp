// The viewer's whole frame (RenderFrame: the scene with the terrain, the on-screen display and
// the help panel) on the headless platform in an 800 x 600 window-less GL context, for the demo
// level and a generated level of 20 000 objects, each from the level's player start.
//
// BM_SteadyFrame: the viewer's frame against the minimal frame, in turns in the same run. The
// minimal frame is one of the viewer's frames recorded into a display list: the same model
// lists, the same state and the same text, with none of the viewer's own work. Counters:
// "ratio" viewer over minimal; "scene_only_ratio" viewer over the recorded scene part alone
// (sky, objects, terrain: no on-screen display, no help panel); per viewer frame, "allocations" by
// operator new on the main thread (the viewer's own code and the C++ libraries),
// "driver_allocations" by malloc there (the GL driver's), "driver_thread_allocations" on all other
// threads; "same_pixels" 1 when the recorded frame draws what the viewer draws.
//
// The steady frames come once the terrain has baked all it wants to.
//
// BM_FirstFrame: the first frame after the level load (every texture uploaded, every list
// compiled, the first terrain tiles baked) against the steady frames after it. Counter "ratio":
// first over steady.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "../quiet_stdout.h"
#include "allocation_count.h"
#include "app/app.h"
#include "camera/camera.h"
#include "core/core.h"
#include "demolevel.h"
#include "egl_context.h"
#include "glsupport/glsupport.h"
#include "level/level.h"
#include "platform/egl/eglplatform.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "terrain/terrain_gl.h"
#include "ui/ui.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kGeneratedObjects = 20000;

HeadlessGLContext* Context() {
  static HeadlessGLContext* context = [] {
    auto* created = new HeadlessGLContext;
    return created->Create(kWidth, kHeight) ? created : nullptr;
  }();
  return context;
}

// The level's files in a temporary folder, removed at exit.
class LevelFiles {
 public:
  std::string folder;
  std::string name;
};

const LevelFiles& Level(int objects) {
  static std::vector<std::pair<int, LevelFiles>> written;
  if (written.empty()) {
    std::atexit([] {
      std::error_code ignored;
      for (const auto& [count, files] : written) std::filesystem::remove_all(files.folder, ignored);
    });
  }
  for (const auto& [count, files] : written) {
    if (count == objects) return files;
  }
  LevelFiles files;
  std::string pattern = (std::filesystem::temp_directory_path() / "vv_frame_bench_XXXXXX").string();
  std::string error;
  if (mkdtemp(pattern.data())) {
    files.folder = pattern;
    files.name = objects > 0 ? kGeneratedLevelName : kDemoLevelName;
    bool ok = objects > 0 ? WriteGeneratedLevel(files.folder, objects, error)
                          : WriteDemoLevel(files.folder, error);
    if (!ok) files.name.clear();
  }
  written.emplace_back(objects, files);
  return written.back().second;
}

// The headless platform whose off-screen contexts are real, so that the terrain is on.
HeadlessEGLPlatform& Platform() {
  static HeadlessEGLPlatform platform;
  platform.recordWindowCalls = false;  // the program's platform keeps no such record
  return platform;
}

// The window and the level, as the program opens them; the help panel stays on for good (H
// pressed twice), since a run lasts longer than its automatic hiding.
bool OpenLevel(int objects) {
  const LevelFiles& files = Level(objects);
  if (files.name.empty() || !Context()) return false;
  KeepHeapBetweenFrames();
  SetPlatform(&Platform());
  ResetAppState();
  ResetRenderOptions();
  ResetClock();
  UseLevelFiles(files.folder, files.name);
  OpenLogFile("/dev/null");
  {
    QuietStdout quiet;
    if (!CreateGLWindow("bench", kWidth, kHeight, 16, false)) return false;
  }
  gShowHelp = true;
  gHelpTimeout = false;
  return gSceneObjects.size() > 0 && gTerrainEnabled;
}

void CloseLevel() {
  KillGLWindow();
  gPBuffer.Destroy();
  ResetGLExtensions();
  CloseLogFile();
  ResetScene();
  SetPlatform(nullptr);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double ViewerFrame() {
  auto start = std::chrono::steady_clock::now();
  RenderFrame();
  glFinish();
  return Seconds(start);
}

// The scene part of the viewer's frame alone: what RenderFrame draws before the overlay.
void SceneOfFrame() {
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SetPerspective();
  SetupCamera();
  const GLfloat light[] = {-gLightDir.x, -gLightDir.y, -gLightDir.z, 0};
  glLightfv(GL_LIGHT1, GL_POSITION, light);
  if (gLighting) glEnable(GL_LIGHTING);
  DrawScene();
  glDisable(GL_LIGHTING);
}

// Frames until the terrain has baked every tile it wants (at most a thousand), then two more.
void SettleTerrain() {
  for (int frame = 0; frame < 1000; ++frame) {
    ViewerFrame();
    if (gBakesThisFrame == 0) break;
  }
  ViewerFrame();
  ViewerFrame();
}

double MinimalFrame(GLuint frameList) {
  auto start = std::chrono::steady_clock::now();
  glCallList(frameList);
  glFinish();
  return Seconds(start);
}

std::vector<uint8_t> Pixels() {
  std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

// The clock as at start-up, so that two frames show the same time and read-outs.
void RestartClock() {
  ResetClock();
  gStartTime = -1.0;
  gHudFrameTime = 0.1;
}

void BM_SteadyFrame(benchmark::State& state) {
  if (!OpenLevel(static_cast<int>(state.range(0)))) return state.SkipWithError("no level or GL");
  SettleTerrain();

  RestartClock();
  const GLuint frameList = glGenLists(1);
  glNewList(frameList, GL_COMPILE_AND_EXECUTE);
  RenderFrame();
  glEndList();
  const std::vector<uint8_t> recorded = Pixels();
  RestartClock();
  ViewerFrame();
  const std::vector<uint8_t> viewer = Pixels();
  MinimalFrame(frameList);
  const bool samePixels = viewer == recorded && Pixels() == recorded;
  const GLuint sceneList = glGenLists(1);
  glNewList(sceneList, GL_COMPILE_AND_EXECUTE);
  SceneOfFrame();
  glEndList();

  double viewerSeconds = 0, minimalSeconds = 0, sceneSeconds = 0;
  AllocationCount allocations;
  for (auto _ : state) {
    StartCountingAllocations();
    const double seconds = ViewerFrame();
    AllocationCount frame = StopCountingAllocations();
    allocations.throughNew += frame.throughNew;
    allocations.onMainThread += frame.onMainThread;
    allocations.onOtherThreads += frame.onOtherThreads;
    viewerSeconds += seconds;
    minimalSeconds += MinimalFrame(frameList);
    sceneSeconds += MinimalFrame(sceneList);
    state.SetIterationTime(seconds);
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["viewer_ms"] = 1000 * viewerSeconds / frames;
  state.counters["minimal_ms"] = 1000 * minimalSeconds / frames;
  state.counters["ratio"] = viewerSeconds / minimalSeconds;
  state.counters["scene_only_ms"] = 1000 * sceneSeconds / frames;
  state.counters["scene_only_ratio"] = viewerSeconds / sceneSeconds;
  state.counters["allocations"] = static_cast<double>(allocations.throughNew) / frames;
  state.counters["driver_allocations"] = static_cast<double>(allocations.onMainThread) / frames;
  state.counters["driver_thread_allocations"] =
      static_cast<double>(allocations.onOtherThreads) / frames;
  state.counters["same_pixels"] = samePixels ? 1 : 0;
  state.counters["objects"] = static_cast<double>(gSceneObjects.size());
  state.counters["visible_lists"] = gVisibleDisplayLists.value;
  glDeleteLists(frameList, 1);
  glDeleteLists(sceneList, 1);
  CloseLevel();
}
BENCHMARK(BM_SteadyFrame)
    ->ArgName("objects")
    ->Arg(0)
    ->Arg(kGeneratedObjects)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_FirstFrame(benchmark::State& state) {
  if (!OpenLevel(static_cast<int>(state.range(0)))) return state.SkipWithError("no level or GL");
  constexpr int kSteadyFrames = 10;
  double firstSeconds = 0, steadySeconds = 0;
  int textures = 0;
  for (auto _ : state) {
    state.PauseTiming();
    KillModels();
    ResetScene();
    ResetCounters();
    {
      QuietStdout quiet;
      InitModels();
    }
    state.ResumeTiming();
    double first;
    {
      QuietStdout quiet;  // "Loading object" lines of the lazily built models
      first = ViewerFrame();
    }
    firstSeconds += first;
    textures = gTex256.value + gTexOther.value;
    SettleTerrain();
    std::vector<double> steady;
    for (int i = 0; i < kSteadyFrames; ++i) steady.push_back(ViewerFrame());
    std::sort(steady.begin(), steady.end());
    steadySeconds += steady[kSteadyFrames / 2];
    state.SetIterationTime(first);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["first_ms"] = 1000 * firstSeconds / runs;
  state.counters["steady_ms"] = 1000 * steadySeconds / runs;
  state.counters["ratio"] = firstSeconds / steadySeconds;
  state.counters["decodings"] = textures;
  state.counters["gl_textures"] = SharedTextureCount();
  CloseLevel();
}
BENCHMARK(BM_FirstFrame)
    ->ArgName("objects")
    ->Arg(0)
    ->Arg(kGeneratedObjects)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

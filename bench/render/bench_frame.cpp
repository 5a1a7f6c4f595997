/*
 * Prepares what the drawing benchmarks time: one GL context, a loaded scene and a frame drawn from
 * both. BenchContext has to succeed before BenchFrame, which relies on the viewport, depth and
 * light state set there once. LoadDemoLevel fills the scene, while BenchFrame sets its matrices
 * and light direction anew on each call.
 */
#include "bench_frame.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "camera/camera.h"
#include "demolevel.h"
#include "level/level.h"
#include "render/render.h"
#include "scene/scene.h"

HeadlessGLContext* BenchContext() {
  static HeadlessGLContext* context = [] {
    auto* created = new HeadlessGLContext;
    // The null of a failure is kept too, so later calls do not try again.
    if (!created->Create(kBenchWidth, kBenchHeight))
      return static_cast<HeadlessGLContext*>(nullptr);
    glViewport(0, 0, kBenchWidth, kBenchHeight);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    const float ambient[4] = {0.4f, 0.4f, 0.4f, 1}, diffuse[4] = {0.6f, 0.6f, 0.6f, 1};
    glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    glEnable(GL_LIGHT1);
    glEnable(GL_NORMALIZE);
    CreateFrustums();
    return created;
  }();
  return context;
}

namespace {

// A folder of its own in the temporary directory, removed with the process's static objects.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vv_render_bench_XXXXXX").string();
    // mkdtemp fills in the X's in place; if it fails, path stays empty and the destructor removes
    // nothing.
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

}  // namespace

void LoadDemoLevel() {
  static TemporaryFolder folder;
  ResetScene();
  std::string error;
  WriteDemoLevel(folder.path, error);
  UseLevelFiles(folder.path, kDemoLevelName);
  InitModels();
  gAutoGenMipmaps = true;
}

void BenchFrame() {
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(kFieldOfView, static_cast<double>(kBenchWidth) / kBenchHeight, gNearPlane,
                 gFarPlane);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  SetupCamera();
  // A w of 0 makes this a direction; GL transforms it by the current modelview matrix, hence after
  // SetupCamera.
  const float light[4] = {-gLightDir.x, -gLightDir.y, -gLightDir.z, 0};
  glLightfv(GL_LIGHT1, GL_POSITION, light);
  glEnable(GL_LIGHTING);
  DrawScene();
  glDisable(GL_LIGHTING);
  // Waits for the drawing to complete, so a timer around the call includes it.
  glFinish();
}

// Drawing tests: a GL context, a clean scene, camera and options, textures through pid, and
// models built in memory.
#pragma once

#include <GL/gl.h>

#include <functional>
#include <memory>
#include <vector>

#include "camera/camera.h"
#include "core/core.h"
#include "geometry/geometry.h"
#include "gl_calls.h"
#include "headless_gl.h"
#include "platform/platform.h"
#include "render/render.h"
#include "scene/scene.h"
#include "texture_fixture.h"

class RenderTest : public HeadlessGLTest {
 protected:
  explicit RenderTest(int width = 64, int height = 64) : HeadlessGLTest(width, height) {}

  HeadlessPlatform platform;
  PidBuilder textures;

  void SetUp() override;
  void TearDown() override;

  // Palette 0: entry i is (i, 255 - i, i / 2). Returns the record of a side x side texture of
  // palette index.
  int AddTexture(int side, uint8_t index, uint32_t transparent = 0);
  void InstallTextures() { ::InstallTextures(textures); }

  // A model owned by gModelList with one material per entry of records (-1: untextured).
  ObjectModel& AddModel(const std::vector<int>& records);
  // A triangle of material, corners given as positions (texture coordinates 0..1).
  static void AddTriangle(ObjectModel& model, int material, Vector3 a, Vector3 b, Vector3 c);
  // A placed object of model in gSceneObjects, bounds computed.
  static SceneObject& Place(ObjectModel& model, Vector3 position);

  // Camera at position looking along +y (yaw 0, pitch 0); frustums updated.
  static void LookFrom(Vector3 position);
  // The frame's matrices as RenderFrame loads them: projection, camera view.
  void LoadCameraMatrices();
  // Polygons that draw() sends through the GL, counted in feedback mode.
  static int FeedbackPolygons(const std::function<void()>& draw);
};

// A clean terrain and scene for every test.
#pragma once

#include <gtest/gtest.h>

#include "scene/scene.h"
#include "scene_builder.h"
#include "terrain/terrain.h"

class TerrainTest : public ::testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }

  static void Clean() {
    ResetTerrain();
    ResetScene();
    gTerrainTextureRelease = nullptr;
  }

  // The terrain switched on and built around the camera at (cx, cy, cz).
  static void StartTerrain(float cx = 0, float cy = 0, float cz = 5) {
    gCameraPos = Vector3(cx, cy, cz);
    gTerrainEnabled = true;
    InitTerrain();
  }
};

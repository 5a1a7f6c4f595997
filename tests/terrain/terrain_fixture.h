// Scene objects built in code and a clean terrain for every test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "scene/scene.h"
#include "terrain/terrain.h"

// A placed object over a model of the given vertices, with its bounds computed, appended to
// gSceneObjects. Models go to gModelList, so ResetScene releases both.
inline SceneObject* AddSceneObject(const std::vector<Vector3>& vertices, const Vector3& position,
                                   float scale = 1, const Vector3& rotation = Vector3()) {
  auto model = std::make_unique<ObjectModel>();
  for (const Vector3& v : vertices) {
    ObjectVertex vertex;
    vertex.x = v.x;
    vertex.y = v.y;
    vertex.z = v.z;
    model->vertices.push_back(vertex);
  }
  auto* object = new SceneObject();
  object->model = model.get();
  object->position = position;
  object->scale = scale;
  object->rotation = rotation;
  object->ComputeBounds();
  gModelList.push_back(std::move(model));
  gSceneObjects.push_back(object);
  return object;
}

// A flat square plate of side 2 * half around the model origin, as four corners.
inline std::vector<Vector3> FlatPlate(float half) {
  return {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
}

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

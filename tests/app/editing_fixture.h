// The demo level opened in the window for editing, in a folder of the test's own with its own
// settings and home; the tests drive the window procedure on the headless platform.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app_fixture.h"
#include "core/safefile.h"
#include "demolevel.h"
#include "edit/edit.h"
#include "geometry/geometry.h"
#include "level/level.h"
#include "render/render.h"
#include "scene/scene.h"

inline std::string FileContents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EditingTest : public FolderAppTest {
 protected:
  std::string swp, grf, original;

  void SetUp() override {
    FolderAppTest::SetUp();
    swp = WriteDemo();
    grf = (root / "demo/data/demo.grf").string();
    original = FileContents(grf);
    ASSERT_TRUE(OpenLevel(swp));
  }

  void TearDown() override {
    SetSafeFileWriteLimit(-1);
    FolderAppTest::TearDown();
  }

  // By its model's name.
  static SceneObject* Named(const std::string& name) {
    for (SceneObject* object : gSceneObjects)
      if (object->model && object->model->name == name) return object;
    for (auto& [key, layer] : gTerrainLayers)
      for (SceneObject* object : layer)
        if (object->model && object->model->name == name) return object;
    return nullptr;
  }
  static SceneObject* SelectTower() {
    gSelected = Named("demo_tower");
    return gSelected;
  }
  static void MoveTowerBy(const Vector3& by) {
    SceneObject* tower = Named("demo_tower");
    ASSERT_TRUE(
        DoEdit(std::make_unique<MoveObject>(tower->id, tower->position + by), "Move demo_tower"));
  }
  static void Command(int command) { Send(kWmCommand, static_cast<unsigned>(command)); }
  const std::string kTitleDemo = std::string(kWindowTitle) + " - demo";
};

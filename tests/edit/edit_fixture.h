// Levels to edit in memory: the demo level, a generated one and a small one with every quirk of
// the value table (skipped bytes that are not zero, unknown types, bytes after the last value),
// and what a test compares before and after an edit.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demolevel.h"
#include "edit/edit.h"
#include "edit/quirky_level.h"
#include "scene/level_fixture.h"

// The levels the edit tests run on.
enum Level { kQuirky, kDemo, kGenerated };

class EditTest : public LevelTest {
 protected:
  void TearDown() override {
    StopEditing();
    ResetSaveHistory();
    LevelTest::TearDown();
  }

  // Builds the level into grf and the scene and opens it for editing.
  void Load(Level which) {
    StopEditing();
    LevelTest::TearDown();  // not StartOver: it would run the SetUp of a derived fixture
    LevelTest::SetUp();
    level = std::make_unique<SceneBuilder>();
    textures = PidBuilder();
    if (which == kDemo) {
      BuildDemoLevel(*level, textures);
      gLevelName = kDemoLevelName;
    } else if (which == kGenerated) {
      BuildGeneratedLevel(200, *level, textures, true);
    } else {
      BuildQuirkyLevel(*level);
    }
    InstallArchive();
    BuildScene();
    StartEditing(true);
  }

  // The archive's bytes as Save writes them.
  static std::vector<uint8_t> Archive() {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(grf.SaveToMemory(bytes));
    return bytes;
  }

  // "" when grf holds the archive of bytes exactly.
  static std::string DifferenceFrom(const std::vector<uint8_t>& bytes) {
    GrfFile before;
    if (!before.LoadFromMemory(bytes.data(), bytes.size(), "before")) return before.loadError;
    return ArchiveDifference(before, grf);
  }

  // Every object as the scene holds it, without its id; the terrain layers by key.
  static std::string Scene() {
    std::string text;
    auto add = [&](const SceneObject* o) {
      char line[512];
      std::snprintf(line, sizeof line,
                    "%s h%u p%d r%u (%.9g %.9g %.9g) (%.9g %.9g %.9g) %.9g %d%d%d "
                    "[%.9g %.9g %.9g / %.9g %.9g %.9g] %.9g v%u\n",
                    o->name.c_str(), o->objectHandle, o->propertiesIndex, o->regionIndex,
                    o->position.x, o->position.y, o->position.z, o->rotation.x, o->rotation.y,
                    o->rotation.z, o->scale, o->alwaysFace, o->castsShadow, o->unlit,
                    o->boundsMin.x, o->boundsMin.y, o->boundsMin.z, o->boundsMax.x, o->boundsMax.y,
                    o->boundsMax.z, o->bounds.radius, o->VertexCount());
      text += line;
    };
    for (const SceneObject* object : gSceneObjects) add(object);
    for (const auto& [key, layer] : gTerrainLayers) {
      text += "layer " + std::to_string(key) + "\n";
      for (const SceneObject* object : layer) add(object);
    }
    return text;
  }

  // The scene a new build makes of grf's archive as it is now (the edited scene is gone).
  std::string RebuiltScene() {
    std::vector<uint8_t> bytes = Archive();
    StopEditing();
    ResetScene();
    EXPECT_TRUE(grf.LoadFromMemory(bytes.data(), bytes.size(), "rebuilt"));
    BuildScene();
    return Scene();
  }
};

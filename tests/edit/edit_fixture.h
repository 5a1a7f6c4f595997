// Levels to edit in memory: the demo level, a generated one and a small one with every quirk of
// the value table (skipped bytes that are not zero, unknown types, bytes after the last value),
// and what a test compares before and after an edit.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demolevel.h"
#include "edit/edit.h"
#include "scene/level_fixture.h"

// Object ids of the quirky level, in region order.
constexpr int32_t kBox = 1, kShared = 2, kTree = 3, kAnimal = 4, kSky = 5, kGround = 6,
                  kUnlisted = 7, kOutside = 8;

// A small level with every quirk the value table can have: skipped bytes that are not zero, an
// unknown type, an empty value, a list with a negative count, a renamed key, bytes after the last
// value, a list two objects share, an entry without properties and one whose index is outside.
inline void BuildQuirkyLevel(SceneBuilder& level) {
  ValueTableWriter& values = level.values;
  values.filler = 0xA5;
  values.Raw(999, values.Key("Mystery"), {});
  values.Empty("Nothing");
  values.ListWithCount("NoMembers", -1);
  values.AddNameEntry("Renamed", values.Key("Nothing"));  // the later text wins
  int32_t box = AddProperties(
      values, {Property::Of("Class", "CInstance"), Property::Of("Visible", true),
               Property::Of("Unlit", true), Property::Of("Diffuse", 1.0f),
               Property::Of("Note", "hi"), Property::Of("Count", static_cast<int32_t>(7))});
  int32_t shared = AddProperties(values, {Property::Of("Shadow", true)});
  int32_t animal =
      AddProperties(values, {Property::Of("Class", "CAnimal"), Property::Of("Mesh", "tree")});
  int32_t sky = AddProperties(values, {Property::Of("Class", "CSky")});
  int32_t terrain = AddProperties(values, {Property::Of("Class", "CTerrainObj"),
                                           Property::Of("Height", static_cast<int32_t>(2))});
  int32_t player = AddProperties(values, {Property::Of("Class", "Player")});
  uint32_t boxBlock = level.AddObject2("box", QuadGeometry(1, 0.5f), {});
  Geometry1Spec tree;
  tree.positions = {{0, 0, 0}, {1, 0, 2}, {0, 1, 2}};
  tree.faces = {{0, 1, 2}};
  uint32_t treeBlock = level.AddObject1("tree", tree, {}, nullptr);
  uint32_t ground = level.AddObject2("ground", QuadGeometry(20, 1), {});
  level.Place(boxBlock, "box", {1, 2, 3}, box, 1.5f, {0.1f, 0.2f, 0.3f});
  level.Place(boxBlock, "shared1", {5, 5, 1}, shared);
  level.Place(treeBlock, "tree", {4, 4, 0}, shared);
  level.Place(boxBlock, "animal", {8, 0, 2}, animal);
  level.Place(boxBlock, "sky", {}, sky);
  level.Place(ground, "ground", {0, 0, 9}, terrain);
  level.Place(boxBlock, "Fskipped", {});
  level.Place(boxBlock, "$hidden", {}, box);
  level.Place(boxBlock, "unlisted", {3, 3, 3});
  level.Place(boxBlock, "start", {7, 8, 9}, player);
  level.Place(boxBlock, "outside", {2, 2, 2}, 9999);
  level.values.valueBytes.insert(level.values.valueBytes.end(), {0xDE, 0xAD});  // after it all
  level.Finish();
}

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

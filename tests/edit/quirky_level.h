// A small level for the edit tests and the edit fuzz target, with every quirk a value table can
// have.
#pragma once

#include <cstdint>

#include "scenekit/scenekit.h"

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

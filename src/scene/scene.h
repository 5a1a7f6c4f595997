// The scene of a level: the value table and region records, the scene objects built from them,
// and the text dumps of one object. Its loading sequence is the level's (level/level.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/formats.h"
#include "geometry/geometry.h"
#include "math/mathlib.h"

// The culling sphere, the camera globals and the light direction belong to the camera.
#include "camera/camera.h"

// ---- Value table ------------------------------------------------------------------------------

enum class ValueType : int32_t {
  Bool = 257,
  Empty = 258,
  Int = 259,
  Float = 260,
  String = 261,
  List = 262,
};

// The byte layout of a ".valuetable" block, shared by its reader and the edits that rewrite it:
// the name count and the names after the header, and per value entry its fixed header and
// trailer around the payload, a list member's size.
constexpr size_t kNameCountOffset = 6;
constexpr size_t kNamesOffset = 20;
constexpr size_t kValueEntryHeader = 27;
constexpr size_t kValueEntryTrailer = 8;
constexpr size_t kListMemberSize = 8;

class Value {
 public:
  int32_t type = 0;  // a ValueType code, or any other code read like Empty
  std::string name;
  bool boolValue = false;
  int32_t intValue = 0;
  float floatValue = 0;
  std::string stringValue;
  std::vector<int32_t> members;  // value indices of a List
};

// What the getters give for the properties that the scene build reads for every region entry.
class EntryProperties {
 public:
  std::string_view className;  // points into the table, or at the default
  float diffuse = 1;
  std::string_view mesh;
  bool visible = true;
  bool alwaysFace = false;
  bool shadow = true;
  bool unlit = false;
};

class ValueTable {
 public:
  std::map<uint32_t, std::string> names;
  std::vector<Value> values;

  void Clear();
  // Parses a ".valuetable" block. A count or text that runs past the end stops the parse;
  // the values read so far stay and the result is false.
  bool LoadBlock(const uint8_t* data, size_t size);
  // Rebuilds the name index that member lookups answer from. LoadBlock builds it; code that
  // changes values in place afterwards calls this (a table whose value count changed without it
  // is looked up by comparing the texts).
  void Reindex();
  // The value at index, null outside the table.
  const Value* At(int32_t index) const;
  // The first member of list value listIndex named exactly name; null when none.
  const Value* FindMember(int32_t listIndex, std::string_view name) const;
  bool GetBool(int32_t listIndex, std::string_view name) const;
  int32_t GetInt(int32_t listIndex, std::string_view name) const;
  float GetFloat(int32_t listIndex, std::string_view name) const;
  std::string GetString(int32_t listIndex, std::string_view name) const;
  // GetString of "Class" and "Mesh", GetFloat of "Diffuse" and GetBool of "Visible",
  // "AlwaysFace", "Shadow" and "Unlit", from one walk of the list. Valid until the table changes.
  EntryProperties ReadEntryProperties(int32_t listIndex) const;

 private:
  // The property names that the scene build asks every region entry for have a slot each
  // (valuetable.cpp). Per value the slot of its name, kNoNameSlot for none: lookups of those
  // names compare a byte per member.
  static constexpr size_t kNameSlots = 9;
  static constexpr uint8_t kNoNameSlot = 0xFF;
  std::vector<uint8_t> nameSlots_;
  uint32_t slotsInUse_ = 0;  // bit s: some value carries the name of slot s
  // The list looked up last and its first member per slot: the getters of one region entry
  // all read the same list, which is then walked once.
  mutable int32_t walkedList_ = -1;
  mutable const Value* firstInSlot_[kNameSlots] = {};

  const Value* FindNamed(int32_t listIndex, std::string_view name, uint8_t slot) const;
  // The first member per slot of list listIndex (firstInSlot_), walking it unless it was the last.
  void WalkList(const Value& list, int32_t listIndex) const;
};

extern ValueTable gValueTable;

// ---- Region records ---------------------------------------------------------------------------

constexpr size_t kRegionEntrySize = 44;

class RegionEntry {
 public:
  uint32_t objectHandle = 0;
  uint32_t nameSymbol = 0;
  Vector3 position;
  Vector3 rotation;  // radians about x, y, z
  float scale = 1;
  int32_t propertiesIndex = -1;
  uint32_t hasProperties = 0;
  uint32_t index = 0;  // the entry's position in the block (not one of its fields)
};

// The entries of a ".region" block: its count, limited to the whole entries the block holds.
uint32_t RegionEntryCount(const GrfBlock& region);
bool ReadRegionEntry(const GrfBlock& region, uint32_t index, RegionEntry& entry);

// ---- Scene objects ----------------------------------------------------------------------------

// A model's vertex positions packed for the bounds of the objects that place it: three arrays,
// padded to a whole number of groups of eight with the last vertex.
class PackedPositions {
 public:
  std::vector<float> x, y, z;

  void Of(const std::vector<ObjectVertex>& vertices);
};

class SceneObject {
 public:
  uint32_t objectHandle = 0;
  std::string name;
  int32_t propertiesIndex = -1;
  int32_t id;                    // 1, 2, 3, … in construction order over the whole run
  uint32_t regionIndex = 0;      // the ".region" entry it was built from
  ObjectModel* model = nullptr;  // shared, owned by gModelList
  Vector3 position;
  Vector3 rotation;  // radians about x, y, z
  float scale = 1;
  bool alwaysFace = false;
  bool castsShadow = true;
  bool unlit = false;
  Vector3 boundsMin{1e20f, 1e20f, 1e20f};
  Vector3 boundsMax{-1e20f, -1e20f, -1e20f};
  BoundingSphere bounds;

  SceneObject();  // takes the next id
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  void ComputeBounds();
  // The same from its model's vertices packed by PackedPositions::Of.
  void ComputeBounds(const PackedPositions& packed);
  uint32_t VertexCount() const;
  // Model vertex i scaled, turned by the orientation and moved to position.
  Vector3 WorldVertex(uint32_t i) const;
  // The same with the orientation computed once by the caller (loops over all vertices).
  Vector3 WorldVertex(uint32_t i, const Matrix3& orientation) const;
  Matrix3 Orientation() const;

  // Dumps into the info window (keys V and B) and the silent trace of a selection.
  void DumpValues() const;
  void DumpGeometry() const;
  void TraceInstance() const;
};

// Whether the bounds use their eight-lane kernel on processors with AVX2 (tests turn it off to
// check the four-lane one, which gives the same floats).
extern bool gBoundsMayUseAvx2;

// The class the object was built from: its "Class" property, "CInstance" without properties.
std::string ObjectClass(const SceneObject& object);

// Placed mesh objects in region order; owns them (deleted by KillModels) unless the level is open
// for editing, whose document owns every object and keeps these lists.
extern std::vector<SceneObject*> gSceneObjects;
// Terrain-surface objects by layer key; owns them (deleted by KillTerrain), as gSceneObjects.
extern std::map<int32_t, std::vector<SceneObject*>> gTerrainLayers;
// Objects taken out of the scene for good (the Delete key); owned as gSceneObjects.
extern std::vector<SceneObject*> gRemovedObjects;
// The sky's texture, or null.
extern std::unique_ptr<TextureEntry> gSkyTexture;

// The camera start the level gave (its "Player" entry, else the camera as it was): flying moves
// gCameraPos, this stays.
class PlayerStart {
 public:
  Vector3 position;
  float yaw = 0;
};
extern PlayerStart gPlayerStart;

// Builds gSceneObjects, gTerrainLayers, the sky, the light and the camera start from grf.
void BuildScene();

// Back to the state before any load: models, objects, value table, sky, light, camera start and
// the id counter (tests; the program loads one level per run).
void ResetScene();

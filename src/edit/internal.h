// Helpers the edit operations share; not part of the folder's interface.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "edit/edit.h"
#include "scene/scene.h"

// Objects that edits took out of the scene ("Visible" false, a class that makes nothing), in id
// order; owned here until they come back or StopEditing deletes them.
extern std::vector<SceneObject*> gHiddenByEdit;

// ---- Block bytes --------------------------------------------------------------------------------

std::vector<uint8_t> BlockBytes(const GrfBlock& block);
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
void PutF32(std::vector<uint8_t>& bytes, size_t at, float value);
uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at);

// ---- Region
// ---------------------------------------------------------------------------------------

constexpr size_t kRegionPositionOffset = 8;
constexpr size_t kRegionRotationOffset = 20;
constexpr size_t kRegionScaleOffset = 32;
constexpr size_t kRegionPropertiesOffset = 36;

inline size_t RegionEntryOffset(uint32_t index) {
  return 4 + kRegionEntrySize * size_t{index};
}

// The object with id, also when the Delete key took it out of view (gRemovedObjects): it is still
// in the level, and an undo or redo of an edit made before still changes it. Null when none.
SceneObject* FindLevelObject(int32_t id);
// The object with id (FindLevelObject) and its region entry, checked against each other; null
// with error set.
SceneObject* EditableObject(int32_t id, RegionEntry& entry, std::string& error);
// The object's property list: the index of a List value in gValueTable; -1 with error set.
int32_t PropertyListOf(const SceneObject& object, const RegionEntry& entry, std::string& error);

bool IsTerrainObject(const SceneObject* object);
// Marks the heights (for objects that measure them) and the ground under the object and its
// shadow for the terrain to redo.
void MarkTerrainAround(const SceneObject& object);
// The object's bounds again from its placement (the box from its start values).
void RecomputeBounds(SceneObject& object);

// ---- Value table layout
// ---------------------------------------------------------------------------

// Where the parts of a ".valuetable" block lie, read as gValueTable reads them.
class ValueEntryLayout {
 public:
  size_t offset = 0;   // of the entry
  size_t payload = 0;  // of its payload
  size_t end = 0;      // past its trailer
  int32_t type = 0;
  uint32_t nameKey = 0;
  int32_t listCount = 0;  // the stored member count of a List
};

class ValueTableLayout {
 public:
  uint32_t nameCount = 0;
  size_t namesEnd = 0;  // past the last name entry
  size_t valueCountOffset = 0;
  int32_t storedValueCount = 0;
  size_t valuesEnd = 0;  // past the last value entry (bytes after it are kept)
  std::vector<ValueEntryLayout> values;
  std::map<uint32_t, std::string> names;

  // False, with error set, when the block does not read to the end of its last value.
  bool Scan(const uint8_t* data, size_t size, std::string& error);
  // The lowest key whose name is text, or a new key (one above the highest) with isNew set.
  uint32_t KeyFor(const std::string& text, bool& isNew) const;
};

// The bytes of a value entry: type, name key, payload; the skipped fields zero.
std::vector<uint8_t> EncodeValueEntry(const PropertyValue& value, uint32_t nameKey);
std::vector<uint8_t> EncodePayload(const PropertyValue& value);
// A stored value as a PropertyValue (its type must be Bool, Int, Float or String).
bool StoredValue(const Value& value, PropertyValue& out);

// Changes the value count and the name count of the table's bytes by the deltas given; on the
// bytes as the layout read them, before any splice moves the counts.
void PatchCounts(std::vector<uint8_t>& table, const ValueTableLayout& layout, int valueDelta,
                 int nameDelta);

// ---- The lists that hold the objects ---------------------------------------------------------

// Takes the object out of the list that holds it (a layer left empty stays); false when none does.
bool TakeOut(SceneObject* object, ObjectPlace& place);
// Puts it back into its list, at its place as far as the list still reaches.
void PutBack(SceneObject* object, const ObjectPlace& place);

// ---- Snapshots
// --------------------------------------------------------------------------------------

// What an operation changes besides the placement fields, kept whole for an exact revert: the
// bytes, the use counts and the fields of every object of the level. Which list holds an object
// is not kept: each operation takes back its own change of the lists, so that what the Delete
// key or the View menu did since stays as it is.
class LevelSnapshot {
 public:
  class ObjectState {
   public:
    SceneObject* object;
    uint32_t regionIndex;
    bool alwaysFace, castsShadow, unlit;
  };

  std::shared_ptr<const std::vector<uint8_t>> region, table;
  std::vector<int32_t> useCounts;
  std::vector<ObjectState> objects;
  std::string sceneGap;

  void Take();
  void Restore() const;
};

// Replaces the ".valuetable" bytes and reloads gValueTable from them.
void InstallValueTable(std::vector<uint8_t>&& table);
// The scene objects follow the properties of the value table now installed, where before is the
// table they were built for: flags and presence change in place; a change the scene cannot
// follow without a new build (a model, a layer, the sky) is noted in gSceneGap. The objects that
// went into or out of the scene are added to moved.
void FollowProperties(const ValueTable& before, std::vector<SceneObject*>& moved);

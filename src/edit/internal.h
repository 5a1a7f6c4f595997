// Helpers the edit operations share; not part of the folder's interface.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "edit/edit.h"
#include "level/level.h"
#include "scene/scene.h"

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

// The object with id whatever hides it (the View menu, an edit, the Delete key): it is still in
// the level, and an undo or redo of an edit made before still changes it. Null when none.
SceneObject* FindLevelObject(int32_t id);
// The document's object with id (any presence but deleted) and its region entry, checked against
// each other; null with error set.
SceneObject* EditableObject(LevelDocument& document, int32_t id, RegionEntry& entry,
                            std::string& error);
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
class ByteEdits;
void PatchCounts(ByteEdits& table, const ValueTableLayout& layout, int valueDelta, int nameDelta);

// ---- What a step changed -----------------------------------------------------------------------

// A change of a block's bytes: length new bytes stand at `at` where old stood.
class BytePiece {
 public:
  size_t at = 0;
  std::vector<uint8_t> old;
  size_t length = 0;
};

// A block's bytes being changed, each change kept as the piece it replaced: what a step keeps to
// take its change back, however large the block.
class ByteEdits {
 public:
  std::vector<uint8_t> bytes;
  std::vector<BytePiece> pieces;

  explicit ByteEdits(std::vector<uint8_t> from) : bytes(std::move(from)) {}
  // bytes[from, to) replaced.
  void Splice(size_t from, size_t to, const std::vector<uint8_t>& replacement);
  void PutU32(size_t at, uint32_t value);
};
// The archive's symbol with handle; null when none has it.
GrfSymbol* SymbolWithHandle(int32_t handle);

// The bytes as they were before pieces were made on them, the last piece first.
void TakeBackPieces(std::vector<uint8_t>& bytes, const std::vector<BytePiece>& pieces);

// What an operation changed besides the placement fields and the lists that hold the objects,
// kept to revert exactly: the pieces of the ".region" and ".valuetable" bytes it replaced, the use
// count it changed, the flags of the objects whose look changed and the scene gap before it.
// Which list holds an object is not kept: each operation takes back its own change of the lists,
// so that what the Delete key or the View menu did since stays as it is.
class LevelChange {
 public:
  class Flags {
   public:
    SceneObject* object;
    bool alwaysFace, castsShadow, unlit;
  };

  std::vector<BytePiece> region, table;
  bool tableChanged = false;
  std::vector<Flags> flags;
  int32_t symbol = 0;  // the handle of the symbol whose use count changed by useCountDelta
  int32_t useCountDelta = 0;
  std::string sceneGap = gSceneGap;

  // Sets the region's bytes to edits' and keeps its pieces.
  void SetRegion(ByteEdits&& edits);
  // Installs the table's bytes of edits (InstallValueTable) and keeps its pieces.
  void SetTable(ByteEdits&& edits);
  // The use count of the symbol with handle changed by delta (nothing without such a symbol).
  void ChangeUseCount(uint32_t handle, int32_t delta);
  // later, made right after this change, is part of it now.
  void Append(LevelChange&& later);
  void Revert() const;
};

// Replaces the ".valuetable" bytes and reloads gValueTable from them.
void InstallValueTable(std::vector<uint8_t>&& table);
// The scene objects follow the properties of the value table now installed, where before is the
// table they were built for: flags and presence change in place; a change the scene cannot
// follow without a new build (a model, a layer, the sky) is noted in gSceneGap. The objects that
// went into or out of the scene are added to moved, the flags of those whose flags changed to
// flags.
void FollowProperties(LevelDocument& document, const ValueTable& before,
                      std::vector<SceneObject*>& moved, LevelChange& change);

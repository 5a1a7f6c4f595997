// The level being edited: whether it can be, its objects by id, the terrain's marks and what
// the operations changed, to revert it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "edit/internal.h"
#include "terrain/terrain.h"

// MarkTerrainAround adds to these marks, and ApplyTerrainMarks or StopEditing empties them, so the
// areas of several edits gather here until the next terrain step.
TerrainMarks gTerrainMarks;
std::string gSceneGap;

namespace {

bool gEditing = false;
// An empty text means that editing is allowed, so this must start non-empty to refuse edits before
// StartEditing has run.
std::string gRefusal = "no level is open for editing";

// A shadow reaches this many times the object's height sideways at most; a lower sun is not
// worth rebaking a wider ring for.
constexpr float kMaxShadowSlope = 4;

// Returns the reason against editing, or "" when the count stored in the block's first four bytes
// equals the number of entries it holds.
std::string CheckRegion() {
  const GrfBlock* region = grf.FindBlock(".region");
  if (!region) return "the level has no .region block";
  uint32_t stored = 0;
  if (!region->Reader().U32At(0, stored)) return "the .region block is too short for its count";
  if (stored != RegionEntryCount(*region)) {
    return "the .region block is damaged: it counts " + std::to_string(stored) +
           " entries but holds " + std::to_string(RegionEntryCount(*region));
  }
  return "";
}

// A level without the block passes: its objects can still be placed, and PropertyListOf refuses
// the property edits. Otherwise the number of values scanned from the bytes must match
// gValueTable, because edits take an index from one and use it in the other.
std::string CheckValueTable() {
  const GrfBlock* table = grf.FindBlock(".valuetable");
  if (!table) return "";
  ValueTableLayout layout;
  std::string error;
  if (!layout.Scan(table->data, table->size, error)) return "the .valuetable block " + error;
  if (layout.values.size() != gValueTable.values.size()) {
    return "the value table in memory is not the one of the .valuetable block";
  }
  return "";
}

void MarkArea(float minX, float minY, float maxX, float maxY) {
  // The test is negated so that a NaN, for which each comparison is false, is dropped as well. An
  // inverted box, as RecomputeBounds starts with, fails it too.
  if (!(minX <= maxX && minY <= maxY)) return;  // no vertices, or not finite
  gTerrainMarks.areas.push_back(GroundArea{minX, minY, maxX, maxY});
}

void MarkQuads(TerrainNode& node, const GroundArea& area) {
  // The comparisons are strict, so a node that only shares an edge with the area is still marked.
  if (node.maxX < area.minX || node.minX > area.maxX || node.maxY < area.minY ||
      node.minY > area.maxY) {
    return;
  }
  // The descent ends at the first leaf of either kind; nodes below a texture leaf are not visited.
  if (node.isTextureLeaf || node.isLeaf) {
    node.MarkDirty();
    return;
  }
  for (TerrainNode* child : node.children) {
    if (child) MarkQuads(*child, area);
  }
}

}  // namespace

void StartEditing(bool complete) {
  StopEditing();
  gDocument.Open();
  gEditing = true;
  // The first reason found is the one kept: the region is checked only after a complete load, and
  // the value table only when nothing has been refused yet. The document stays open even when
  // editing is refused.
  gRefusal = complete ? CheckRegion() : "the level did not load completely";
  if (gRefusal.empty()) gRefusal = CheckValueTable();
}

void StopEditing() {
  gDocument.Close();
  gTerrainMarks = TerrainMarks();
  gSceneGap.clear();
  gEditing = false;
  gRefusal = "no level is open for editing";
}

std::string EditRefusal() {
  return gRefusal;
}

SceneObject* FindEditableObject(int32_t id) {
  const StoredObject* stored = gDocument.Find(id);
  return stored && stored->presence == Presence::kShown ? stored->object.get() : nullptr;
}

SceneObject* FindLevelObject(int32_t id) {
  return gDocument.InLevel(id);
}

// The common first step of an operation: it gives the object and its stored entry, or null with
// error set. On success error is left empty. The region block needs no null test here, because an
// empty refusal means CheckRegion found it.
SceneObject* EditableObject(LevelDocument& document, int32_t id, RegionEntry& entry,
                            std::string& error) {
  error = EditRefusal();
  if (!error.empty()) return nullptr;
  SceneObject* object = document.InLevel(id);
  if (!object) {
    error = "no object " + std::to_string(id) + " in the scene";
    return nullptr;
  }
  const GrfBlock* region = grf.FindBlock(".region");
  // The handle comparison catches a regionIndex that can be read but leads to another object's
  // entry.
  if (!ReadRegionEntry(*region, object->regionIndex, entry) ||
      entry.objectHandle != object->objectHandle) {
    error = "object " + std::to_string(id) + " does not match its .region entry";
    return nullptr;
  }
  return object;
}

// This does not ask EditRefusal, so it also answers for a level that may not be edited and has to
// test the region block itself. On false, placement is unchanged.
bool StoredPlacement(int32_t id, Placement& placement) {
  const SceneObject* object = FindLevelObject(id);
  const GrfBlock* region = grf.FindBlock(".region");
  RegionEntry entry;
  if (!object || !region || !ReadRegionEntry(*region, object->regionIndex, entry) ||
      entry.objectHandle != object->objectHandle) {
    return false;
  }
  placement = Placement{entry.position, entry.rotation, entry.scale};
  return true;
}

// Returns the list's index in gValueTable, or -1 with error set. The index comes from the file, so
// its range and the value's type are both checked before an edit relies on it.
int32_t PropertyListOf(const SceneObject& object, const RegionEntry& entry, std::string& error) {
  std::string who = "object " + std::to_string(object.id);
  if (!entry.hasProperties) {
    error = who + " has no property list";
    return -1;
  }
  if (!grf.FindBlock(".valuetable")) {
    error = "the level has no .valuetable block";
    return -1;
  }
  const Value* list = gValueTable.At(entry.propertiesIndex);
  if (!list) {
    error = who + "'s properties index " + std::to_string(entry.propertiesIndex) +
            " is outside the value table (" + std::to_string(gValueTable.values.size()) +
            " values)";
    return -1;
  }
  if (list->type != static_cast<int32_t>(ValueType::List)) {
    error = who + "'s properties index " + std::to_string(entry.propertiesIndex) +
            " names a value that is not a list";
    return -1;
  }
  return entry.propertiesIndex;
}

bool IsTerrainObject(const SceneObject* object) {
  const StoredObject* stored = gDocument.Record(object);
  return stored && stored->terrain;
}

// Marks the ground under the object's current bounds only. For a move, both the old and the new
// place need a call, each while the bounds describe that place.
void MarkTerrainAround(const SceneObject& object) {
  bool terrain = IsTerrainObject(&object);
  if (!terrain) gTerrainMarks.heights = true;
  float reach = 0;
  // A light direction with almost no z would make the division below blow up; reach then stays 0.
  if (!terrain && std::fabs(gLightDir.z) > 1e-6f) {
    float slope = std::hypot(gLightDir.x, gLightDir.y) / std::fabs(gLightDir.z);
    // Height is measured from zero, or from the object's base when that is lower, so a raised
    // object's longer shadow is covered. With light (3, 4, -5) the slope is 1, and an object from
    // z 2 to 10 reaches 10 units; a slope of 6 is capped at 4 and gives 40.
    float height = object.boundsMax.z - std::min(object.boundsMin.z, 0.0f);
    reach = std::min(slope, kMaxShadowSlope) * std::max(height, 0.0f);
  }
  // The reach widens all four sides, whichever way the light points.
  MarkArea(object.boundsMin.x - reach, object.boundsMin.y - reach, object.boundsMax.x + reach,
           object.boundsMax.y + reach);
}

void RecomputeBounds(SceneObject& object) {
  // The box starts inverted so that nothing of the earlier bounds remains.
  object.boundsMin = Vector3(1e20f, 1e20f, 1e20f);
  object.boundsMax = Vector3(-1e20f, -1e20f, -1e20f);
  object.ComputeBounds();
}

void ApplyTerrainMarks(const Vector3& camera) {
  if (gTerrainMarks.heights && gTerrainEnabled) RebuildHeights(camera);
  if (gTerrainRoot) {
    for (const GroundArea& area : gTerrainMarks.areas) MarkQuads(*gTerrainRoot, area);
  }
  // The marks go even when the terrain is off or has no root, so they do not pile up.
  gTerrainMarks = TerrainMarks();
}

// ---- Block bytes ------------------------------------------------------------------------------

std::vector<uint8_t> BlockBytes(const GrfBlock& block) {
  return block.size ? std::vector<uint8_t>(block.data, block.data + block.size)
                    : std::vector<uint8_t>();
}

// Writes the low byte first on any machine: 0x12345678 becomes 78 56 34 12. The caller must make
// sure that four bytes exist at this offset.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutF32(std::vector<uint8_t>& bytes, size_t at, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  PutU32(bytes, at, bits);
}

uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t value = 0;
  // The cast comes before the shift because a byte of 0x80 or more, promoted to int, would
  // overflow when shifted by 24.
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
  return value;
}

// ---- What a step changed ---------------------------------------------------------------------

void ByteEdits::Splice(size_t from, size_t to, const std::vector<uint8_t>& replacement) {
  // The old bytes must be copied before the erase. The offset is that of the block as it stands
  // now, after all earlier splices. Replacing bytes 4 to 6 with three new ones records offset 4,
  // the two old bytes and length 3. Equal from and to insert; an empty replacement deletes.
  pieces.push_back(BytePiece{from, std::vector<uint8_t>(bytes.begin() + from, bytes.begin() + to),
                             replacement.size()});
  bytes.erase(bytes.begin() + from, bytes.begin() + to);
  bytes.insert(bytes.begin() + from, replacement.begin(), replacement.end());
}

void ByteEdits::PutU32(size_t at, uint32_t value) {
  std::vector<uint8_t> word(4);
  ::PutU32(word, 0, value);
  Splice(at, at + 4, word);
}

void TakeBackPieces(std::vector<uint8_t>& bytes, const std::vector<BytePiece>& pieces) {
  // Last piece first, because each offset holds only for the bytes as they were right after its
  // own splice.
  for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
    const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(piece->at);
    bytes.erase(at, at + static_cast<std::ptrdiff_t>(piece->length));
    // The position is computed anew, since the erase has invalidated the iterator.
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(piece->at), piece->old.begin(),
                 piece->old.end());
  }
}

GrfSymbol* SymbolWithHandle(int32_t handle) {
  for (GrfSymbol& symbol : grf.symbols) {
    if (symbol.handle == handle) return &symbol;
  }
  return nullptr;
}

void LevelChange::SetRegion(ByteEdits&& edits) {
  GrfBlock* block = grf.FindBlock(".region");
  if (!block) return;
  block->SetData(edits.bytes.data(), static_cast<uint32_t>(edits.bytes.size()));
  // The pieces go behind those of earlier calls, which keeps the order that TakeBackPieces walks
  // backwards. The edits must have started from the block's current bytes.
  region.insert(region.end(), edits.pieces.begin(), edits.pieces.end());
}

void LevelChange::SetTable(ByteEdits&& edits) {
  InstallValueTable(std::move(edits.bytes));
  table.insert(table.end(), edits.pieces.begin(), edits.pieces.end());
  tableChanged = true;
}

void LevelChange::ChangeUseCount(uint32_t handle, int32_t delta) {
  GrfSymbol* found = SymbolWithHandle(static_cast<int32_t>(handle));
  if (!found || !delta) return;
  found->useCount += delta;
  // The handle is kept, not the pointer, and Revert looks the symbol up again. There is room for
  // one symbol, so a second call would replace the first record.
  symbol = found->handle;
  useCountDelta = delta;
}

// Joins a change made right after this one, so that one Revert undoes both. This change's sceneGap
// stays, as it belongs to the state before the first of the two.
void LevelChange::Append(LevelChange&& later) {
  region.insert(region.end(), later.region.begin(), later.region.end());
  table.insert(table.end(), later.table.begin(), later.table.end());
  tableChanged = tableChanged || later.tableChanged;
  flags.insert(flags.end(), later.flags.begin(), later.flags.end());
  // A second use count change does not occur: only Delete and Duplicate change one, and those do
  // not merge.
  if (!useCountDelta) {
    symbol = later.symbol;
    useCountDelta = later.useCountDelta;
  }
}

// The blocks must be as this change left them, so later changes have to be reverted first;
// otherwise the recorded offsets would hit other bytes.
void LevelChange::Revert() const {
  GrfBlock* block = grf.FindBlock(".region");
  if (block && !region.empty()) {
    std::vector<uint8_t> bytes = BlockBytes(*block);
    TakeBackPieces(bytes, region);
    block->SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  block = grf.FindBlock(".valuetable");
  if (block && tableChanged) {
    std::vector<uint8_t> bytes = BlockBytes(*block);
    TakeBackPieces(bytes, table);
    InstallValueTable(std::move(bytes));
  }
  if (GrfSymbol* changed = useCountDelta ? SymbolWithHandle(symbol) : nullptr) {
    changed->useCount -= useCountDelta;
  }
  // The last change first, so that each object ends with the flags it had before the first.
  for (auto state = flags.rbegin(); state != flags.rend(); ++state) {
    state->object->alwaysFace = state->alwaysFace;
    state->object->castsShadow = state->castsShadow;
    state->object->unlit = state->unlit;
  }
  gSceneGap = sceneGap;
}

void InstallValueTable(std::vector<uint8_t>&& table) {
  GrfBlock* block = grf.FindBlock(".valuetable");
  if (!block) return;
  block->SetData(table.data(), static_cast<uint32_t>(table.size()));
  // The values are read from the block's own data after it was set, which keeps gValueTable and
  // the bytes to be saved in step.
  gValueTable.LoadBlock(block->data, block->size);
}

// Moving, turning, scaling, deleting and duplicating placed objects.
#include <algorithm>

#include "edit/internal.h"

namespace {

std::string Who(int32_t id) {
  return "object " + std::to_string(id);
}

GrfBlock& Region() {
  return *grf.FindBlock(".region");  // EditableObject has checked that there is one
}

// The bytes of one field of a region entry: read, and written back in place.
std::vector<uint8_t> EntryField(uint32_t index, size_t field, size_t size) {
  const GrfBlock& region = Region();
  // The offset is the 4-byte entry count, then index whole entries, then the field. Neither index
  // nor field is checked here, so the callers pass the regionIndex of an object that has an entry.
  const uint8_t* at = region.data + RegionEntryOffset(index) + field;
  return std::vector<uint8_t>(at, at + size);
}

// In place: a move while dragging must not copy the whole block.
void SetEntryField(uint32_t index, size_t field, const std::vector<uint8_t>& value) {
  uint8_t* bytes = Region().MutableData();
  std::copy(value.begin(), value.end(), bytes + RegionEntryOffset(index) + field);
}

std::vector<uint8_t> FloatBytes(std::initializer_list<float> values) {
  std::vector<uint8_t> bytes(4 * values.size());
  size_t at = 0;
  for (float value : values) {
    PutF32(bytes, at, value);
    at += 4;
  }
  return bytes;
}

// Changes the object's placement, with the terrain marks of the old and the new place.
template <class Change>
void Replace(SceneObject& object, Change change) {
  // The marks depend on where the object stands, so the old place is marked before change runs.
  // The new place is marked after the bounds are computed again from the new placement.
  MarkTerrainAround(object);
  change(object);
  RecomputeBounds(object);
  MarkTerrainAround(object);
}

// A terrain-surface object lies on the ground whatever its entry's height.
Vector3 PlacedPosition(const SceneObject& object, const Vector3& position) {
  if (!IsTerrainObject(&object)) return position;
  // The height shown stays the one the object has now. The region entry still receives the height
  // asked for, so the entry and the scene can differ in z.
  return Vector3(position.x, position.y, object.position.z);
}

// Every object in the level (not the deleted ones, whose indices their operations keep).
void ForEveryObject(LevelDocument& document, void (*visit)(SceneObject*, uint32_t),
                    uint32_t index) {
  // visit is a plain function pointer and its lambdas capture nothing, which is why index is
  // handed through to it.
  for (auto& [id, stored] : document.objects) {
    if (stored.presence != Presence::kDeleted) visit(stored.object.get(), index);
  }
}

// The list of the layer, shown or hidden; null when neither has the key.
std::vector<SceneObject*>* LayerList(LevelDocument& document, int32_t key) {
  for (auto* layers : {&gTerrainLayers, &document.hiddenLayers}) {
    auto found = layers->find(key);
    if (found != layers->end()) return &found->second;
  }
  return nullptr;
}

bool ById(const SceneObject* a, const SceneObject* b) {
  return a->id < b->id;
}

// Which of x, y and z differ (bits 0 to 2): a run of moves merges while it changes the same ones,
// so a held key is one step and Left then Up are two.
int ChangedAxes(const Vector3& from, const Vector3& to) {
  // A move from (1, 2, 3) to (1, 5, 3) gives 2, a change of x and z together gives 5, and no
  // change gives 0. The comparison is exact, without a tolerance.
  return (from.x != to.x ? 1 : 0) | (from.y != to.y ? 2 : 0) | (from.z != to.z ? 4 : 0);
}

}  // namespace

// ---- Move, rotate, scale ----------------------------------------------------------------------

namespace {

size_t FieldOffset(PlaceObject::Field field) {
  switch (field) {
    case PlaceObject::kPosition:
      return kRegionPositionOffset;
    case PlaceObject::kRotation:
      return kRegionRotationOffset;
    default:
      return kRegionScaleOffset;
  }
}

size_t FieldSize(PlaceObject::Field field) {
  // Scale is a single float; position and rotation are three floats each. The offsets agree: 8 +
  // 12 = 20 for rotation, 20 + 12 = 32 for scale, and 32 + 4 = 36 for the properties.
  return field == PlaceObject::kScale ? 4 : 12;
}

Vector3 EntryValue(const RegionEntry& entry, PlaceObject::Field field) {
  switch (field) {
    case PlaceObject::kPosition:
      return entry.position;
    case PlaceObject::kRotation:
      return entry.rotation;
    default:
      // A scale travels in x with y and z zero, so that the three fields can share one value type.
      // FloatBytes and Show rely on x being the one that counts.
      return Vector3(entry.scale, 0, 0);
  }
}

Vector3 ShownValue(const SceneObject& object, PlaceObject::Field field) {
  switch (field) {
    case PlaceObject::kPosition:
      return object.position;
    case PlaceObject::kRotation:
      return object.rotation;
    default:
      return Vector3(object.scale, 0, 0);
  }
}

// Changes the scene object alone, not the region bytes or the bounds. It is called inside Replace,
// which brings the bounds and the terrain marks up to date afterwards.
void Show(SceneObject& object, PlaceObject::Field field, const Vector3& value) {
  switch (field) {
    case PlaceObject::kPosition:
      object.position = value;
      break;
    case PlaceObject::kRotation:
      object.rotation = value;
      break;
    default:
      object.scale = value.x;
  }
}

}  // namespace

PlaceObject::PlaceObject(int32_t objectId, Field changed, const Vector3& newValue)
    : id(objectId), field(changed), value(newValue) {}

bool PlaceObject::Apply(LevelDocument& document, std::string& error) {
  RegionEntry entry;
  SceneObject* object = EditableObject(document, id, entry, error);
  if (!object) return false;
  // Three forms of the old state are read before anything changes. The decoded value serves
  // Describe and the axis test, the raw bytes put the entry back bit for bit, and the shown value
  // is kept apart because a terrain object's height may not be its entry's.
  oldValue = EntryValue(entry, field);
  oldBytes_ = EntryField(object->regionIndex, FieldOffset(field), FieldSize(field));
  oldShown_ = ShownValue(*object, field);
  Replace(*object, [&](SceneObject& o) {
    std::vector<uint8_t> bytes = FloatBytes({value.x, value.y, value.z});
    // Cuts the 12 bytes to 4 for a scale, leaving x. Written whole at offset 32, they would run to
    // 44 and overwrite the properties index at 36.
    bytes.resize(FieldSize(field));
    SetEntryField(o.regionIndex, FieldOffset(field), bytes);
    Show(o, field, field == kPosition ? PlacedPosition(o, value) : value);
  });
  return true;
}

void PlaceObject::Revert(LevelDocument& document) {
  SceneObject* object = document.InLevel(id);
  if (!object) return;
  Replace(*object, [&](SceneObject& o) {
    SetEntryField(o.regionIndex, FieldOffset(field), oldBytes_);
    Show(o, field, oldShown_);
  });
}

bool PlaceObject::Continues(const PlaceObject& next) const {
  // With x going 0 to 1 and then 1 to 2, both masks are 1 and the steps merge. A following change
  // of y has mask 2 and starts a step of its own.
  return next.id == id && next.field == field &&
         ChangedAxes(oldValue, value) == ChangedAxes(next.oldValue, next.value);
}

bool PlaceObject::Absorb(EditOperation& later) {
  const auto* next = dynamic_cast<const PlaceObject*>(&later);
  if (!next || !Continues(*next)) return false;
  // Just the target moves on. oldValue, oldBytes_ and oldShown_ stay those of the first step, so
  // one Revert goes back to the start of the run. The scene is not touched, as later has been
  // applied already.
  value = next->value;
  return true;
}

std::string PlaceObject::Describe() const {
  switch (field) {
    case kPosition:
      return Who(id) + ": position " + VectorText(oldValue) + " -> " + VectorText(value);
    case kRotation:
      return Who(id) + ": rotation (degrees) " + DegreesText(oldValue) + " -> " +
             DegreesText(value);
    default:
      return Who(id) + ": scale " + FloatText(oldValue.x) + " -> " + FloatText(value.x);
  }
}

// ---- Preview ----------------------------------------------------------------------------------

bool PlacementPreview::Show(int32_t objectId, const Vector3& position, const Vector3& rotation) {
  // An earlier preview is undone first, so that the placement saved below is the object's own and
  // not a previewed one. The region bytes are left alone throughout a preview.
  TakeBack();
  SceneObject* object = FindLevelObject(objectId);
  if (!object) return false;
  id_ = objectId;
  oldPosition_ = object->position;
  oldRotation_ = object->rotation;
  Replace(*object, [&](SceneObject& o) {
    o.position = PlacedPosition(o, position);
    o.rotation = rotation;
  });
  shown_ = true;
  return true;
}

void PlacementPreview::TakeBack() {
  if (!shown_) return;
  // Cleared before the lookup, so a second call does nothing even when the object can no longer be
  // found.
  shown_ = false;
  SceneObject* object = FindLevelObject(id_);
  if (!object) return;
  Replace(*object, [&](SceneObject& o) {
    o.position = oldPosition_;
    o.rotation = oldRotation_;
  });
}

// ---- Delete -----------------------------------------------------------------------------------

DeleteObject::DeleteObject(int32_t objectId) : id(objectId) {}
// Defined here, where LevelChange is a complete type, as destroying change_ requires.
DeleteObject::~DeleteObject() = default;

bool DeleteObject::Apply(LevelDocument& document, std::string& error) {
  RegionEntry entry;
  SceneObject* object = EditableObject(document, id, entry, error);
  if (!object) return false;
  change_ = std::make_unique<LevelChange>();
  MarkTerrainAround(*object);

  ByteEdits region(BlockBytes(Region()));
  size_t at = RegionEntryOffset(object->regionIndex);
  // Cutting out the entry moves the ones after it down by one entry size, so the regionIndex of
  // their objects is wrong until the loop below corrects it. The edits are made on a copy of the
  // block, which SetRegion then installs.
  region.Splice(at, at + kRegionEntrySize, {});
  region.PutU32(0, GetU32(region.bytes, 0) - 1);
  change_->SetRegion(std::move(region));
  // The entry's reference to its name goes; the name stays, as a block may bear it too.
  GrfSymbol* symbol = SymbolWithHandle(static_cast<int32_t>(entry.nameSymbol));
  // A count of 1 is left as it is, since the name stays in the archive. No delta is recorded in
  // that case, so Revert does not raise the count either.
  if (symbol && symbol->useCount > 1) change_->ChangeUseCount(entry.nameSymbol, -1);

  // Fills place_ with where the object was, including its presence. The layer test below and the
  // PutBack in Revert both depend on it.
  document.TakeOut(object, place_);
  const StoredObject* stored = document.Record(object);
  const bool inLayer =
      place_.presence == Presence::kShown || place_.presence == Presence::kHiddenByView;
  if (stored->terrain && inLayer) document.DropLayerIfEmpty(stored->layer);
  ForEveryObject(
      document,
      [](SceneObject* o, uint32_t gone) {
        // With entry 3 gone, the object at 5 goes to 4 and the one at 2 stays. The deleted object
        // keeps its 3, which Revert needs to open the same gap again.
        if (o->regionIndex > gone) --o->regionIndex;
      },
      object->regionIndex);
  name_ = object->name;
  removed_ = object;
  return true;
}

void DeleteObject::Revert(LevelDocument& document) {
  if (!removed_) return;
  change_->Revert();
  // The entries after the one removed move back up, and it takes its place again.
  ForEveryObject(
      document,
      [](SceneObject* o, uint32_t gone) {
        // The test includes equality because the entry that moved into the gap has the removed
        // one's index: with 3 gone, the former 4 is now 3 and must go up again. This runs before
        // PutBack, while the removed object still counts as deleted and so keeps its own index.
        if (o->regionIndex >= gone) ++o->regionIndex;
      },
      removed_->regionIndex);
  document.PutBack(removed_, place_);
  MarkTerrainAround(*removed_);
  removed_ = nullptr;
  change_.reset();
}

std::string DeleteObject::Describe() const {
  return Who(id) + ": deleted (" + name_ + ")";
}

// ---- Duplicate --------------------------------------------------------------------------------

namespace {

// Appends copies of the list's members and then of the list, pointing at the copies; the index
// of the new list. Every byte of the copies is the original's but the member indices.
int32_t CopyPropertyList(int32_t list, ByteEdits& edits) {
  // This refers to the bytes being edited, so everything needed is copied out of it before
  // PatchCounts and Splice change them.
  const std::vector<uint8_t>& table = edits.bytes;
  ValueTableLayout layout;
  std::string error;
  layout.Scan(table.data(), table.size(), error);  // EditRefusal has seen it read whole
  const ValueEntryLayout& listEntry = layout.values[list];
  // Copies the list's entry whole, so the loop can redirect its members without touching the
  // original list. A member that is itself a List is copied as bytes, and its own members stay
  // shared with the original.
  std::vector<uint8_t> listBytes(table.begin() + listEntry.offset, table.begin() + listEntry.end);
  std::vector<uint8_t> copies;
  std::map<uint32_t, uint32_t> copyOf;
  uint32_t next = static_cast<uint32_t>(layout.values.size());
  for (int32_t k = 0; k < std::max(listEntry.listCount, 0); ++k) {
    size_t at = listEntry.payload - listEntry.offset + 4 + kListMemberSize * k;
    uint32_t member = GetU32(listBytes, at);
    if (member >= layout.values.size()) continue;  // read as absent: left as it is
    // A member listed twice gets one copy. In a table of 10 values, a list of 3, 4, 3 becomes 10,
    // 11, 10; its own copy is value 12, and the value count grows by 3.
    auto [found, isNew] = copyOf.emplace(member, next);
    if (isNew) {
      const ValueEntryLayout& m = layout.values[member];
      copies.insert(copies.end(), table.begin() + m.offset, table.begin() + m.end);
      ++next;
    }
    PutU32(listBytes, at, found->second);
  }
  copies.insert(copies.end(), listBytes.begin(), listBytes.end());
  PatchCounts(edits, layout, static_cast<int>(next - layout.values.size()) + 1, 0);
  edits.Splice(layout.valuesEnd, layout.valuesEnd, copies);
  return static_cast<int32_t>(next);
}

}  // namespace

DuplicateObject::DuplicateObject(int32_t objectId, const Vector3& by) : id(objectId), offset(by) {}
DuplicateObject::~DuplicateObject() = default;

bool DuplicateObject::Apply(LevelDocument& document, std::string& error) {
  RegionEntry entry;
  SceneObject* object = EditableObject(document, id, entry, error);
  if (!object) return false;
  int32_t list = -1;
  if (entry.hasProperties) {
    // An object whose entry has no properties keeps list at -1, and the value table is then not
    // touched. A failure here returns before anything has changed.
    list = PropertyListOf(*object, entry, error);
    if (list < 0) return false;
  }
  change_ = std::make_unique<LevelChange>();

  int32_t newList = entry.propertiesIndex;
  if (list >= 0) {
    ByteEdits table(BlockBytes(*grf.FindBlock(".valuetable")));
    newList = CopyPropertyList(list, table);
    change_->SetTable(std::move(table));
  }
  ByteEdits region(BlockBytes(Region()));
  const uint32_t count = GetU32(region.bytes, 0);
  const auto from =
      region.bytes.begin() + static_cast<std::ptrdiff_t>(RegionEntryOffset(object->regionIndex));
  // Taken out before the Splice, which may reallocate the bytes and leave the iterator dangling.
  // The fields not overwritten below, such as rotation, scale and name, stay the original's.
  std::vector<uint8_t> copy(from, from + kRegionEntrySize);
  Vector3 position = entry.position + offset;
  std::vector<uint8_t> placed = FloatBytes({position.x, position.y, position.z});
  std::copy(placed.begin(), placed.end(), copy.begin() + kRegionPositionOffset);
  PutU32(copy, kRegionPropertiesOffset, static_cast<uint32_t>(newList));
  // The copy goes after the last entry, so no other object's regionIndex changes. With 40 entries
  // it gets index 40 and the count becomes 41.
  region.Splice(RegionEntryOffset(count), RegionEntryOffset(count), copy);
  region.PutU32(0, count + 1);
  change_->SetRegion(std::move(region));
  change_->ChangeUseCount(entry.nameSymbol, 1);

  // The copy's scene object is created on the first Apply and used again on a redo, so its id
  // stays the same for later operations that name it. The document owns it; copy_ just points at
  // it.
  if (!copy_) {
    // Its first place: beside the original. An undo keeps where it was then.
    const StoredObject* original = document.Record(object);
    std::vector<SceneObject*>* layer =
        original->terrain ? LayerList(document, original->layer) : nullptr;
    onGround_ = layer != nullptr;
    copy_ = document.Add(std::make_unique<SceneObject>(), onGround_, original->layer);
    if (layer) {
      // The place after the last object with a lower or equal id, which keeps a layer sorted by id
      // in that order. upper_bound needs the list to be sorted so already.
      place_.index = static_cast<size_t>(
          std::upper_bound(layer->begin(), layer->end(), copy_, ById) - layer->begin());
    }
  }
  copy_->objectHandle = object->objectHandle;
  copy_->name = object->name;
  copy_->propertiesIndex = object->propertiesIndex < 0 ? -1 : newList;
  copy_->model = object->model;
  copy_->position = object->position + offset;
  // On the ground the offset's height does not count, in line with PlacedPosition; the copy's
  // region entry has it all the same.
  if (onGround_) copy_->position.z = object->position.z;
  copy_->rotation = object->rotation;
  copy_->scale = object->scale;
  copy_->alwaysFace = object->alwaysFace;
  copy_->castsShadow = object->castsShadow;
  copy_->unlit = object->unlit;
  copy_->regionIndex = count;
  // Must follow the assignments above, since the bounds come from the placement, and precede the
  // terrain marks of the new copy.
  RecomputeBounds(*copy_);
  document.PutBack(copy_, place_);
  MarkTerrainAround(*copy_);
  newId = copy_->id;
  applied_ = true;
  return true;
}

void DuplicateObject::Revert(LevelDocument& document) {
  if (!applied_) return;
  MarkTerrainAround(*copy_);
  // Writes place_ again, so a redo puts the copy back where this undo found it.
  document.TakeOut(copy_, place_);  // the Delete key may have taken it out of view since
  change_->Revert();
  change_.reset();
  applied_ = false;
}

std::string DuplicateObject::Describe() const {
  return Who(id) + ": duplicated as object " + std::to_string(newId) + " at offset " +
         VectorText(offset);
}

// ---- Groups -----------------------------------------------------------------------------------

EditGroup::EditGroup(std::vector<std::unique_ptr<EditOperation>> operations)
    : parts(std::move(operations)) {}

bool EditGroup::Apply(LevelDocument& document, std::string& error) {
  for (size_t i = 0; i < parts.size(); ++i) {
    // When part 2 fails, parts 1 and 0 are reverted in that order. The failed part is not
    // reverted, so an Apply that returns false must have left the document as it was.
    if (parts[i]->Apply(document, error)) continue;
    while (i-- > 0) parts[i]->Revert(document);
    return false;
  }
  return true;
}

void EditGroup::Revert(LevelDocument& document) {
  // Last part first, because a later part may rest on what an earlier one did: each deletion, for
  // one, renumbers the region entries that the next one works with.
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) (*part)->Revert(document);
}

std::string EditGroup::Describe() const {
  std::string lines;
  for (const auto& part : parts) lines += (lines.empty() ? "" : "\n") + part->Describe();
  return lines;
}

bool EditGroup::Absorb(EditOperation& later) {
  auto* next = dynamic_cast<EditGroup*>(&later);
  if (!next || next->parts.size() != parts.size()) return false;
  // All pairs are checked before one is merged, so a refusal leaves both groups unchanged. Parts
  // are matched by position, so the same objects in another order do not merge, nor does a group
  // with a part that is not a PlaceObject.
  for (size_t i = 0; i < parts.size(); ++i) {
    const auto* mine = dynamic_cast<const PlaceObject*>(parts[i].get());
    const auto* theirs = dynamic_cast<const PlaceObject*>(next->parts[i].get());
    if (!mine || !theirs || !mine->Continues(*theirs)) return false;
  }
  for (size_t i = 0; i < parts.size(); ++i) parts[i]->Absorb(*next->parts[i]);
  return true;
}

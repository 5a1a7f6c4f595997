// Setting, adding and removing the properties of an object, and the scene following them.
#include <algorithm>
#include <cstring>

#include "edit/internal.h"

namespace {

// The table bytes and their layout, for an operation about to change them.
bool ReadTable(std::vector<uint8_t>& bytes, ValueTableLayout& layout, std::string& error) {
  const GrfBlock* block = grf.FindBlock(".valuetable");
  if (!block) {
    error = "the level has no .valuetable block";
    return false;
  }
  bytes = BlockBytes(*block);
  if (!layout.Scan(bytes.data(), bytes.size(), error)) {
    error = "the .valuetable block " + error;
    return false;
  }
  return true;
}

// The position in list's members of the first member named name, or -1.
int32_t MemberPosition(int32_t list, const std::string& name) {
  const Value* value = gValueTable.At(list);
  for (size_t i = 0; i < value->members.size(); ++i) {
    // A member index without a value is passed over but still counted, so the result is the
    // position of the record in the block's list. RemoveProperty turns it straight into a byte
    // offset.
    const Value* member = gValueTable.At(value->members[i]);
    if (member && member->name == name) return static_cast<int32_t>(i);
  }
  return -1;
}

std::string Who(int32_t id) {
  return "object " + std::to_string(id);
}

const char* TypeName(int32_t type) {
  switch (static_cast<ValueType>(type)) {
    case ValueType::Bool:
      return "a bool";
    case ValueType::Int:
      return "an int";
    case ValueType::Float:
      return "a float";
    case ValueType::String:
      return "a string";
    case ValueType::List:
      return "a list";
    case ValueType::Empty:
      return "an empty value";
    default:
      return "a value of an unknown type";
  }
}

bool SameValue(const PropertyValue& a, const PropertyValue& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    case ValueType::Bool:
      return a.boolValue == b.boolValue;
    case ValueType::Int:
      return a.intValue == b.intValue;
    case ValueType::Float:
      // Compared by bits: putting -0 over 0 is a change, although == calls them equal, and a NaN
      // matches the same NaN.
      return std::memcmp(&a.floatValue, &b.floatValue, sizeof a.floatValue) == 0;
    default:
      return a.stringValue == b.stringValue;
  }
}

// The object and its property list, for a property edit.
SceneObject* ObjectWithList(LevelDocument& document, int32_t id, int32_t& list,
                            std::string& error) {
  RegionEntry entry;
  SceneObject* object = EditableObject(document, id, entry, error);
  if (!object) return nullptr;
  list = PropertyListOf(*object, entry, error);
  return list < 0 ? nullptr : object;
}

// ---- The scene following the table ------------------------------------------------------------

// What the scene build makes of an object's properties.
class Look {
 public:
  std::string className;
  bool makes = true;    // one of the classes the scene build makes something of
  bool present = true;  // an object of it is in the scene
  bool alwaysFace = false, castsShadow = true, unlit = false;
  float diffuse = 1;
  std::string mesh;
  int32_t height = 0;
  // Defaulted, so a field added to Look is compared as well and Follow notices a change in it.
  bool operator==(const Look&) const = default;
};

bool Flag(const ValueTable& table, int32_t list, const char* name, bool fallback) {
  const Value* value = table.FindMember(list, name);
  return value ? value->boolValue : fallback;
}

// An absent property gets its default, and an absent Class means CInstance. Visible, AlwaysFace,
// Shadow and Unlit are read for a CInstance alone: changing Visible on a CSky gives an equal Look,
// so Follow has nothing to do.
Look LookOf(const ValueTable& table, int32_t list) {
  Look look;
  const Value* value = table.FindMember(list, "Class");
  look.className = value ? value->stringValue : "CInstance";
  value = table.FindMember(list, "Diffuse");
  look.diffuse = value ? value->floatValue : 1.0f;
  value = table.FindMember(list, "Mesh");
  if (value) look.mesh = value->stringValue;
  value = table.FindMember(list, "Height");
  if (value) look.height = value->intValue;
  static const char* const kMakers[] = {"CLightDirectional", "Player",    "CSky",
                                        "CAnimal",           "CInstance", "CTerrainObj"};
  look.makes = std::find_if(std::begin(kMakers), std::end(kMakers), [&](const char* c) {
                 return look.className == c;
               }) != std::end(kMakers);
  // For a class outside kMakers both makes and present are false, so Follow treats the object as
  // one that does not belong in the scene.
  look.present = look.makes;
  if (look.className == "CInstance") {
    look.present = Flag(table, list, "Visible", true);
    look.alwaysFace = Flag(table, list, "AlwaysFace", false);
    // AlwaysFace overrules Shadow: with both true, the object casts no shadow.
    look.castsShadow = Flag(table, list, "Shadow", true) && !look.alwaysFace;
    look.unlit = Flag(table, list, "Unlit", false);
  }
  return look;
}

void NoteGap(const SceneObject& object) {
  if (gSceneGap.empty()) {
    gSceneGap = Who(object.id) + ": its new properties take effect when the saved level is loaded";
  }
}

// Into view (where the View menu lets it be) or hidden by an edit, from where it is.
void MoveTo(LevelDocument& document, SceneObject* object, Presence presence) {
  ObjectPlace place;
  if (!document.TakeOut(object, place)) return;
  place.presence = presence;
  document.PutBack(object, place);
}

// The mesh objects of the level in id order: those in view or hidden by the View menu (visible),
// and those an edit hid.
void MeshObjects(LevelDocument& document, std::vector<SceneObject*>& visible,
                 std::vector<SceneObject*>& hidden) {
  for (auto& [id, stored] : document.objects) {
    if (stored.terrain) continue;
    if (stored.presence == Presence::kShown || stored.presence == Presence::kHiddenByView) {
      visible.push_back(stored.object.get());
    } else if (stored.presence == Presence::kHiddenByEdit) {
      hidden.push_back(stored.object.get());
    }
  }
}

// Flags and presence of a CInstance, and a class that makes nothing, follow in place; a change
// of anything else would need another model, layer, sky, light or camera. shown: whether the
// object is visible (else an edit hid it); after a change the scene could not
// follow, that may differ from was.present. An object that goes into or out of the scene is added
// to moved.
void Follow(LevelDocument& document, SceneObject* object, bool shown, const Look& was,
            const Look& now, std::vector<SceneObject*>& moved, LevelChange& change) {
  if (was == now) return;
  auto inPlace = [](const Look& look) { return look.className == "CInstance" || !look.makes; };
  if (!inPlace(was) || !inPlace(now) || was.diffuse != now.diffuse) {
    NoteGap(*object);
    return;
  }
  if (shown != now.present) {
    MarkTerrainAround(*object);
    moved.push_back(object);
    MoveTo(document, object, now.present ? Presence::kShown : Presence::kHiddenByEdit);
  }
  if (object->castsShadow != now.castsShadow) MarkTerrainAround(*object);
  change.flags.push_back(
      LevelChange::Flags{object, object->alwaysFace, object->castsShadow, object->unlit});
  object->alwaysFace = now.alwaysFace;
  object->castsShadow = now.castsShadow;
  object->unlit = now.unlit;
}

}  // namespace

void FollowProperties(LevelDocument& document, const ValueTable& before,
                      std::vector<SceneObject*>& moved, LevelChange& change) {
  std::vector<SceneObject*> shown, hidden;
  MeshObjects(document, shown, hidden);
  for (const std::vector<SceneObject*>* objects : {&shown, &hidden}) {
    for (SceneObject* object : *objects) {
      if (object->propertiesIndex < 0) continue;  // no list: a CInstance with the defaults
      Follow(document, object, objects == &shown, LookOf(before, object->propertiesIndex),
             LookOf(gValueTable, object->propertiesIndex), moved, change);
    }
  }
  // A terrain-surface object's class, height or diffuse value shapes its layer and model.
  std::map<int32_t, const std::vector<SceneObject*>*> layers;
  for (const auto* from : {&gTerrainLayers, &document.hiddenLayers}) {
    for (const auto& [key, layer] : *from) layers[key] = &layer;
  }
  for (const auto& [key, layer] : layers) {
    for (SceneObject* object : *layer) {
      if (!(LookOf(before, object->propertiesIndex) ==
            LookOf(gValueTable, object->propertiesIndex))) {
        NoteGap(*object);
      }
    }
  }
}

// ---- PropertyEdit -----------------------------------------------------------------------------

PropertyEdit::PropertyEdit() = default;
PropertyEdit::~PropertyEdit() = default;

void PropertyEdit::Commit(LevelDocument& document, ByteEdits&& table) {
  change_ = std::make_unique<LevelChange>();
  ValueTable previous = std::move(gValueTable);
  previous.Reindex();
  gValueTable = ValueTable();
  change_->SetTable(std::move(table));
  moved_.clear();
  FollowProperties(document, previous, moved_, *change_);
}

void PropertyEdit::Revert(LevelDocument& document) {
  if (!change_) return;
  ValueTable edited = std::move(gValueTable);
  edited.Reindex();
  gValueTable = ValueTable();
  change_->Revert();
  // Back where they were; one the Delete key has taken out of view since stays out.
  for (SceneObject* object : moved_) {
    ObjectPlace place;
    if (!document.TakeOut(object, place)) continue;
    if (place.presence == Presence::kShown || place.presence == Presence::kHiddenByView) {
      place.presence = Presence::kHiddenByEdit;
    } else if (place.presence == Presence::kHiddenByEdit) {
      place.presence = Presence::kShown;
    }
    document.PutBack(object, place);
  }
  moved_.clear();
  // The objects that moved in or out of the scene leave their marks for the terrain again.
  std::vector<SceneObject*> meshes, hidden;
  MeshObjects(document, meshes, hidden);
  meshes.insert(meshes.end(), hidden.begin(), hidden.end());
  for (SceneObject* object : meshes) {
    if (object->propertiesIndex < 0) continue;
    Look was = LookOf(edited, object->propertiesIndex);
    Look now = LookOf(gValueTable, object->propertiesIndex);
    if (was.present != now.present || was.castsShadow != now.castsShadow) {
      MarkTerrainAround(*object);
    }
  }
  change_.reset();
}

// ---- SetProperty ------------------------------------------------------------------------------

SetProperty::SetProperty(int32_t objectId, const std::string& propertyName,
                         const PropertyValue& newValue)
    : id(objectId), name(propertyName), value(newValue) {}

bool SetProperty::Apply(LevelDocument& document, std::string& error) {
  int32_t list;
  if (!ObjectWithList(document, id, list, error)) return false;
  int32_t position = MemberPosition(list, name);
  if (position < 0) {
    error = Who(id) + " has no property " + name + " (--add adds one)";
    return false;
  }
  int32_t index = gValueTable.values[list].members[position];
  const Value& stored = gValueTable.values[index];
  if (!StoredValue(stored, oldValue)) {
    error = Who(id) + "'s " + name + " is " + TypeName(stored.type) +
            ": only bool, int, float and string values can be set";
    return false;
  }
  if (value.type != oldValue.type) {
    error = Who(id) + "'s " + name + " is " + TypeName(stored.type) + ", not " +
            TypeName(static_cast<int32_t>(value.type));
    return false;
  }
  std::vector<uint8_t> bytes;
  ValueTableLayout layout;
  if (!ReadTable(bytes, layout, error)) return false;
  if (SameValue(value, oldValue)) {
    change_.reset();  // nothing to change, not even the bytes of a "true" stored as 2
    return true;
  }
  const ValueEntryLayout& entry = layout.values[index];
  ByteEdits table(std::move(bytes));
  table.Splice(entry.payload, entry.end - 8, EncodePayload(value));
  Commit(document, std::move(table));
  return true;
}

bool SetProperty::Absorb(EditOperation& later) {
  auto* next = dynamic_cast<SetProperty*>(&later);
  if (!next || next->id != id || next->name != name) return false;
  if (!change_) {
    change_ = std::move(next->change_);
  } else if (next->change_) {
    change_->Append(std::move(*next->change_));
    next->change_.reset();
  }
  moved_.insert(moved_.end(), next->moved_.begin(), next->moved_.end());
  next->moved_.clear();
  value = next->value;
  return true;
}

std::string SetProperty::Describe() const {
  return Who(id) + ": " + name + " " + PropertyText(oldValue) + " -> " + PropertyText(value);
}

// ---- AddProperty ------------------------------------------------------------------------------

AddProperty::AddProperty(int32_t objectId, const std::string& propertyName,
                         const PropertyValue& newValue)
    : id(objectId), name(propertyName), value(newValue) {}

bool AddProperty::Apply(LevelDocument& document, std::string& error) {
  int32_t list;
  if (!ObjectWithList(document, id, list, error)) return false;
  if (name.empty() || name.find('\0') != std::string::npos) {
    error = "a property needs a name without zero bytes";
    return false;
  }
  if (MemberPosition(list, name) >= 0) {
    error = Who(id) + " has a property " + name + " already (--set changes it)";
    return false;
  }
  std::vector<uint8_t> bytes;
  ValueTableLayout layout;
  if (!ReadTable(bytes, layout, error)) return false;
  ByteEdits table(std::move(bytes));
  if (layout.values.size() >= INT32_MAX) {
    error = "the value table is full";
    return false;
  }
  bool newName = false;
  uint32_t key = layout.KeyFor(name, newName);
  int32_t index = static_cast<int32_t>(layout.values.size());
  const ValueEntryLayout& listEntry = layout.values[list];

  PatchCounts(table, layout, 1, newName ? 1 : 0);
  // From the end of the block backwards, so that each offset still holds when it is used.
  table.Splice(layout.valuesEnd, layout.valuesEnd, EncodeValueEntry(value, key));
  std::vector<uint8_t> member(kListMemberSize, 0);
  PutU32(member, 0, static_cast<uint32_t>(index));
  table.Splice(listEntry.end - 8, listEntry.end - 8, member);
  table.PutU32(listEntry.payload, static_cast<uint32_t>(std::max(listEntry.listCount, 0) + 1));
  if (newName) {
    std::vector<uint8_t> nameEntry(name.begin(), name.end());
    nameEntry.resize(nameEntry.size() + 1 + 8, 0);
    PutU32(nameEntry, name.size() + 1, key);
    table.Splice(layout.namesEnd, layout.namesEnd, nameEntry);
  }
  Commit(document, std::move(table));
  return true;
}

std::string AddProperty::Describe() const {
  return Who(id) + ": " + name + " (none) -> " + PropertyText(value);
}

// ---- RemoveProperty ---------------------------------------------------------------------------

RemoveProperty::RemoveProperty(int32_t objectId, const std::string& propertyName)
    : id(objectId), name(propertyName) {}

bool RemoveProperty::Apply(LevelDocument& document, std::string& error) {
  int32_t list;
  if (!ObjectWithList(document, id, list, error)) return false;
  int32_t position = MemberPosition(list, name);
  if (position < 0) {
    error = Who(id) + " has no property " + name;
    return false;
  }
  const Value& stored = gValueTable.values[gValueTable.values[list].members[position]];
  if (!StoredValue(stored, oldValue)) oldValue = PropertyValue();
  oldValue.type = static_cast<ValueType>(stored.type);
  std::vector<uint8_t> bytes;
  ValueTableLayout layout;
  if (!ReadTable(bytes, layout, error)) return false;
  ByteEdits table(std::move(bytes));
  const ValueEntryLayout& listEntry = layout.values[list];
  size_t at = listEntry.payload + 4 + kListMemberSize * static_cast<size_t>(position);
  table.Splice(at, at + kListMemberSize, {});
  table.PutU32(listEntry.payload, static_cast<uint32_t>(listEntry.listCount - 1));
  Commit(document, std::move(table));
  return true;
}

std::string RemoveProperty::Describe() const {
  return Who(id) + ": " + name + " " + PropertyText(oldValue) + " -> (none)";
}

// The ".valuetable" block, the property lookups with their defaults, and the ".region" records.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/platform.h"
#include "scene/scene.h"

// Turns a value-table block into names, values and one slot byte per value, then answers property
// lookups by list index and name; it also reads single region records. LoadBlock reads the names
// first, because value entries refer to them by key. Lookups turn the wanted name into a slot and
// take the first matching member from a cached walk of the list, or compare texts where the slots
// cannot serve. The cache points into values and is written even by const lookups, so in-place
// changes need Reindex and concurrent lookups need outside locking.
ValueTable gValueTable;

namespace {

// The property names that the scene build looks up for every region entry, by slot.
enum NameSlot : uint8_t {
  // The order has to match kSlotNames, and each number is also a bit in slotsInUse_: kShadow is 5,
  // so its bit is 32.
  kClass,
  kDiffuse,
  kMesh,
  kVisible,
  kAlwaysFace,
  kShadow,
  kUnlit,
  kTangible,
  kHeight,
  kSlotCount,
  kNoSlot = 0xFF,
};

// The names of the slots, by slot.
constexpr std::string_view kSlotNames[kSlotCount] = {
    "Class", "Diffuse", "Mesh", "Visible", "AlwaysFace", "Shadow", "Unlit", "Tangible", "Height"};

// By length first, then the bytes of a name of that length (a fixed-size compare): the getters
// run several times for every region entry.
NameSlot SlotOf(std::string_view name) {
  // Compares name.size() bytes, so a literal may only stand under the case of its own length.
  auto is = [&](const char* known) { return std::memcmp(name.data(), known, name.size()) == 0; };
  switch (name.size()) {
    case 4:
      return is("Mesh") ? kMesh : kNoSlot;
    case 5:
      return is("Class") ? kClass : is("Unlit") ? kUnlit : kNoSlot;
    case 6:
      return is("Shadow") ? kShadow : is("Height") ? kHeight : kNoSlot;
    case 7:
      return is("Diffuse") ? kDiffuse : is("Visible") ? kVisible : kNoSlot;
    case 8:
      return is("Tangible") ? kTangible : kNoSlot;
    case 10:
      return is("AlwaysFace") ? kAlwaysFace : kNoSlot;
    default:
      return kNoSlot;
  }
}

// The name entries by key, each with its text's slot worked out once: an open-addressed
// table, as every value entry looks its key up.
class NameKeys {
 public:
  class Entry {
   public:
    uint32_t key = 0;
    const std::string* text = nullptr;  // null: an empty place
    NameSlot slot = kNoSlot;
  };

  explicit NameKeys(const std::map<uint32_t, std::string>& names) {
    // A power of two, so that mask_ can replace a modulo, and at least twice the name count: 100
    // names give 256 places. The places left empty are what ends a search in Find.
    size_t capacity = 16;
    while (capacity < 2 * names.size()) capacity *= 2;
    entries_.resize(capacity);
    mask_ = capacity - 1;
    // Entries point at the texts inside the map, so names must outlive this table and stay
    // unchanged meanwhile.
    for (const auto& [key, text] : names) {
      size_t i = Home(key);
      while (entries_[i].text) i = (i + 1) & mask_;
      entries_[i] = Entry{key, &text, SlotOf(text)};
    }
  }

  // Probes from the key's home place, wrapping at the end; reaching an empty place proves that the
  // key is absent, since the constructor filled the first free one.
  const Entry* Find(uint32_t key) const {
    for (size_t i = Home(key);; i = (i + 1) & mask_) {
      const Entry& entry = entries_[i];
      if (!entry.text) return nullptr;
      if (entry.key == key) return &entry;
    }
  }

 private:
  size_t Home(uint32_t key) const {
    return static_cast<size_t>((uint64_t{key} * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
  }

  std::vector<Entry> entries_;
  size_t mask_ = 0;
};

void ValueTableWarning(const char* text) {
  ThePlatform().MessageBox(text, "", kBoxOk | kBoxOwnedByMainWindow);
}

// Reads the payload that value.type, set beforehand, calls for. False means the block ended too
// early.
bool ReadPayload(ByteReader& reader, Value& value) {
  switch (static_cast<ValueType>(value.type)) {
    case ValueType::Bool: {
      uint8_t byte;
      if (!reader.ReadU8(byte)) return false;
      value.boolValue = byte != 0;
      return true;
    }
    case ValueType::Int:
      return reader.ReadI32(value.intValue);
    case ValueType::Float:
      return reader.ReadF32(value.floatValue);
    case ValueType::String:
      return reader.ReadCString(value.stringValue);
    case ValueType::List: {
      int32_t count;
      if (!reader.ReadI32(count)) return false;
      if (count <= 0) return true;
      // Checked before the resize, so a count larger than the block cannot cause a huge
      // allocation: 3 members need 24 bytes.
      if (!reader.Has(size_t{static_cast<uint32_t>(count)} * kListMemberSize)) return false;
      value.members.resize(count);
      for (int32_t& member : value.members) {
        // Each member takes 8 bytes, the index and 4 that are skipped; the check above covers them
        // all, so the results are not tested here.
        reader.ReadI32(member);
        reader.Skip(4);
      }
      return true;
    }
    // Empty and unknown codes carry no payload here, and the entry still counts as read.
    default:
      return true;
  }
}

}  // namespace

void ValueTable::Clear() {
  names.clear();
  values.clear();
  nameSlots_.clear();
  slotsInUse_ = 0;
  // Makes the pointers in firstInSlot_ unreachable: -1 never gets as far as WalkList, because At
  // rejects negative indices first.
  walkedList_ = -1;
}

bool ValueTable::LoadBlock(const uint8_t* data, size_t size) {
  Clear();
  ByteReader reader(data, size);
  uint32_t nameCount;
  if (!reader.Seek(kNameCountOffset) || !reader.ReadU32(nameCount) || !reader.Seek(kNamesOffset)) {
    return false;
  }
  std::string text;
  for (uint32_t i = 0; i < nameCount; ++i) {
    uint32_t key;
    if (!reader.ReadCString(text) || !reader.ReadU32(key) || !reader.Skip(4)) return false;
    // A key that occurs twice keeps its later text.
    names[key] = text;
  }

  int32_t valueCount;
  if (!reader.Skip(5) || !reader.ReadI32(valueCount) || !reader.Skip(9)) return false;
  if (valueCount <= 0) return true;
  // Entries take at least header and trailer; a count beyond that cannot be in the block.
  size_t possible = reader.Remaining() / (kValueEntryHeader + kValueEntryTrailer);
  // Limits the reservation only: with 350 bytes left, at most 10 entries of 35 bytes fit, whatever
  // valueCount says. The loop still runs towards valueCount and fails at the first entry that is
  // cut short.
  size_t expected = std::min<size_t>(static_cast<size_t>(valueCount), possible);
  values.reserve(expected);
  nameSlots_.reserve(expected);
  // Built once all names are in, as it holds pointers to them.
  const NameKeys keys(names);
  for (int32_t i = 0; i < valueCount; ++i) {
    size_t start = reader.Position();
    uint16_t type;
    uint32_t nameKey;
    // Offsets count from the entry's start: type at 0, name key at 11, payload at 27.
    if (!reader.ReadU16(type) || !reader.U32At(start + 11, nameKey) ||
        !reader.Seek(start + kValueEntryHeader)) {
      return false;
    }
    Value& value = values.emplace_back();
    // Sign-extended from 16 bits, so 0xFFFF becomes -1.
    value.type = static_cast<int16_t>(type);
    const NameKeys::Entry* named = keys.Find(nameKey);
    if (named) value.name = *named->text;
    if (!ReadPayload(reader, value) || !reader.Skip(kValueEntryTrailer)) {
      // Drops the half-read value, which keeps values and nameSlots_ the same length; lookups rely
      // on that to use the slots.
      values.pop_back();
      return false;
    }
    NameSlot slot = named ? named->slot : kNoSlot;
    nameSlots_.push_back(slot);
    if (slot != kNoSlot) slotsInUse_ |= 1u << slot;
  }
  return true;
}

void ValueTable::Reindex() {
  // The enum and the header's constants are used interchangeably, and slotsInUse_ has 32 bits.
  static_assert(kSlotCount == kNameSlots && kSlotCount <= 32 && kNoSlot == kNoNameSlot);
  nameSlots_.clear();
  slotsInUse_ = 0;
  walkedList_ = -1;
  for (const Value& value : values) {
    uint8_t slot = SlotOf(value.name);
    nameSlots_.push_back(slot);
    if (slot != kNoSlot) slotsInUse_ |= 1u << slot;
  }
}

const Value* ValueTable::At(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= values.size()) return nullptr;
  return &values[index];
}

const Value* ValueTable::FindMember(int32_t listIndex, std::string_view name) const {
  return FindNamed(listIndex, name, SlotOf(name));
}

const Value* ValueTable::FindNamed(int32_t listIndex, std::string_view name, uint8_t slot) const {
  const Value* list = At(listIndex);
  if (!list) return nullptr;
  // Names without a slot, and tables whose index no longer matches in length, are searched by
  // text.
  if (slot == kNoSlot || nameSlots_.size() != values.size()) {
    for (int32_t member : list->members) {
      const Value* value = At(member);
      if (value && value->name == name) return value;
    }
    return nullptr;
  }
  // No value in the whole table has this name, so the walk is spared.
  if (!(slotsInUse_ & (1u << slot))) return nullptr;
  WalkList(*list, listIndex);
  return firstInSlot_[slot];
}

// Needs nameSlots_ to be as long as values, which the callers check.
void ValueTable::WalkList(const Value& list, int32_t listIndex) const {
  if (listIndex == walkedList_) return;
  std::fill(std::begin(firstInSlot_), std::end(firstInSlot_), nullptr);
  for (int32_t member : list.members) {
    if (member < 0 || static_cast<size_t>(member) >= values.size()) continue;
    uint8_t s = nameSlots_[member];
    // The first member wins: if members 4 and 9 are both "Mesh", the slot keeps 4.
    if (s != kNoSlot && !firstInSlot_[s]) {
      const Value& value = values[member];
      firstInSlot_[s] = &value;
      // The getters read the payloads next: their fetches overlap rather than queue.
      __builtin_prefetch(&value.boolValue);
      __builtin_prefetch(&value.stringValue);
    }
  }
  walkedList_ = listIndex;
}

bool ValueTable::GetBool(int32_t listIndex, std::string_view name) const {
  uint8_t slot = SlotOf(name);
  bool fallback = slot == kVisible || slot == kShadow;
  // The warning does not stop the lookup; a missing member with such a name gives false.
  if (!fallback && slot != kTangible && slot != kAlwaysFace && slot != kUnlit) {
    ValueTableWarning("Warning: Valuetable name not known");
  }
  const Value* value = FindNamed(listIndex, name, slot);
  // The stored type is not checked: a member loaded as Int gives its untouched boolValue, false.
  return value ? value->boolValue : fallback;
}

int32_t ValueTable::GetInt(int32_t listIndex, std::string_view name) const {
  const Value* value = FindMember(listIndex, name);
  if (value) return value->intValue;
  // Unlike the other getters, this one has no known names and warns only when the member is
  // missing.
  ValueTableWarning("Warning: Valuetable name not found");
  return 0;
}

float ValueTable::GetFloat(int32_t listIndex, std::string_view name) const {
  uint8_t slot = SlotOf(name);
  if (slot != kDiffuse) ValueTableWarning("Warning: Valuetable name not known");
  const Value* value = FindNamed(listIndex, name, slot);
  if (value) return value->floatValue;
  return slot == kDiffuse ? 1.0f : 0.0f;
}

std::string ValueTable::GetString(int32_t listIndex, std::string_view name) const {
  uint8_t slot = SlotOf(name);
  if (slot != kClass && slot != kMesh) ValueTableWarning("Warning: Valuetable name not known");
  const Value* value = FindNamed(listIndex, name, slot);
  if (value) return value->stringValue;
  // Stands in for a missing member only; a "Class" that is present but empty stays empty.
  return slot == kClass ? "CInstance" : "";
}

EntryProperties ValueTable::ReadEntryProperties(int32_t listIndex) const {
  EntryProperties read;
  const Value* list = At(listIndex);
  const Value* found[kSlotCount] = {};
  if (list && nameSlots_.size() == values.size()) {
    WalkList(*list, listIndex);
    std::copy(std::begin(firstInSlot_), std::end(firstInSlot_), found);
  } else if (list) {
    for (NameSlot slot : {kClass, kDiffuse, kMesh, kVisible, kAlwaysFace, kShadow, kUnlit}) {
      // Passing kNoSlot forces the text search, as the slot index is out of step here.
      found[slot] = FindNamed(listIndex, kSlotNames[slot], kNoSlot);
    }
  }
  // The defaults of the getters.
  read.className = found[kClass] ? std::string_view(found[kClass]->stringValue) : "CInstance";
  if (found[kDiffuse]) read.diffuse = found[kDiffuse]->floatValue;
  if (found[kMesh]) read.mesh = found[kMesh]->stringValue;
  if (found[kVisible]) read.visible = found[kVisible]->boolValue;
  if (found[kAlwaysFace]) read.alwaysFace = found[kAlwaysFace]->boolValue;
  if (found[kShadow]) read.shadow = found[kShadow]->boolValue;
  if (found[kUnlit]) read.unlit = found[kUnlit]->boolValue;
  return read;
}

uint32_t RegionEntryCount(const GrfBlock& region) {
  uint32_t count;
  if (!region.Reader().U32At(0, count)) return 0;
  // The successful read above proves at least 4 bytes, so the subtraction cannot wrap. A 100-byte
  // block that claims 5 entries gives 96 / 44 = 2.
  return std::min<uint64_t>(count, (region.size - 4) / kRegionEntrySize);
}

bool ReadRegionEntry(const GrfBlock& region, uint32_t index, RegionEntry& entry) {
  // Leaves entry untouched on false; past this check all 44 bytes, eleven 4-byte fields, are in
  // the block, so the reads below go untested.
  if (index >= RegionEntryCount(region)) return false;
  ByteReader reader = region.Reader();
  entry.index = index;
  reader.Seek(4 + kRegionEntrySize * size_t{index});
  reader.ReadU32(entry.objectHandle);
  reader.ReadU32(entry.nameSymbol);
  reader.ReadF32(entry.position.x);
  reader.ReadF32(entry.position.y);
  reader.ReadF32(entry.position.z);
  reader.ReadF32(entry.rotation.x);
  reader.ReadF32(entry.rotation.y);
  reader.ReadF32(entry.rotation.z);
  reader.ReadF32(entry.scale);
  reader.ReadI32(entry.propertiesIndex);
  return reader.ReadU32(entry.hasProperties);
}

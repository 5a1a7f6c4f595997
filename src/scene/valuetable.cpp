// The ".valuetable" block, the property lookups with their defaults, and the ".region" records.
#include <algorithm>

#include "platform/platform.h"
#include "scene/scene.h"

ValueTable gValueTable;

namespace {

constexpr size_t kNameCountOffset = 6;
constexpr size_t kNamesOffset = 20;
constexpr size_t kValueEntryHeader = 27;
constexpr size_t kValueEntryTrailer = 8;
constexpr size_t kListMemberSize = 8;

void ValueTableWarning(const char* text) {
  ThePlatform().MessageBox(text, "", kBoxOk | kBoxOwnedByMainWindow);
}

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
      if (!reader.Has(size_t{static_cast<uint32_t>(count)} * kListMemberSize)) return false;
      value.members.resize(count);
      for (int32_t& member : value.members) {
        reader.ReadI32(member);
        reader.Skip(4);
      }
      return true;
    }
    default:
      return true;
  }
}

}  // namespace

void ValueTable::Clear() {
  names.clear();
  values.clear();
}

bool ValueTable::LoadBlock(const uint8_t* data, size_t size) {
  Clear();
  ByteReader reader(data, size);
  uint32_t nameCount;
  if (!reader.Seek(kNameCountOffset) || !reader.ReadU32(nameCount) || !reader.Seek(kNamesOffset)) {
    return false;
  }
  for (uint32_t i = 0; i < nameCount; ++i) {
    std::string text;
    uint32_t key;
    if (!reader.ReadCString(text) || !reader.ReadU32(key) || !reader.Skip(4)) return false;
    names[key] = std::move(text);
  }

  int32_t valueCount;
  if (!reader.Skip(5) || !reader.ReadI32(valueCount) || !reader.Skip(9)) return false;
  if (valueCount <= 0) return true;
  // Entries take at least header and trailer; a count beyond that cannot be in the block.
  size_t possible = reader.Remaining() / (kValueEntryHeader + kValueEntryTrailer);
  values.reserve(std::min<size_t>(static_cast<size_t>(valueCount), possible));
  for (int32_t i = 0; i < valueCount; ++i) {
    size_t start = reader.Position();
    uint16_t type;
    uint32_t nameKey;
    if (!reader.ReadU16(type) || !reader.U32At(start + 11, nameKey) ||
        !reader.Seek(start + kValueEntryHeader)) {
      return false;
    }
    Value value;
    value.type = static_cast<int16_t>(type);
    auto name = names.find(nameKey);
    if (name != names.end()) value.name = name->second;
    if (!ReadPayload(reader, value) || !reader.Skip(kValueEntryTrailer)) return false;
    values.push_back(std::move(value));
  }
  return true;
}

const Value* ValueTable::At(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= values.size()) return nullptr;
  return &values[index];
}

const Value* ValueTable::FindMember(int32_t listIndex, std::string_view name) const {
  const Value* list = At(listIndex);
  if (!list) return nullptr;
  for (int32_t member : list->members) {
    const Value* value = At(member);
    if (value && value->name == name) return value;
  }
  return nullptr;
}

bool ValueTable::GetBool(int32_t listIndex, std::string_view name) const {
  bool fallback = false;
  if (name == "Visible" || name == "Shadow") {
    fallback = true;
  } else if (name != "Tangible" && name != "AlwaysFace" && name != "Unlit") {
    ValueTableWarning("Warning: Valuetable name not known");
  }
  const Value* value = FindMember(listIndex, name);
  return value ? value->boolValue : fallback;
}

int32_t ValueTable::GetInt(int32_t listIndex, std::string_view name) const {
  const Value* value = FindMember(listIndex, name);
  if (value) return value->intValue;
  ValueTableWarning("Warning: Valuetable name not found");
  return 0;
}

float ValueTable::GetFloat(int32_t listIndex, std::string_view name) const {
  float fallback = 0;
  if (name == "Diffuse") {
    fallback = 1.0f;
  } else {
    ValueTableWarning("Warning: Valuetable name not known");
  }
  const Value* value = FindMember(listIndex, name);
  return value ? value->floatValue : fallback;
}

std::string ValueTable::GetString(int32_t listIndex, std::string_view name) const {
  std::string fallback;
  if (name == "Class") {
    fallback = "CInstance";
  } else if (name != "Mesh") {
    ValueTableWarning("Warning: Valuetable name not known");
  }
  const Value* value = FindMember(listIndex, name);
  return value ? value->stringValue : fallback;
}

uint32_t RegionEntryCount(const GrfBlock& region) {
  uint32_t count;
  if (!region.Reader().U32At(0, count)) return 0;
  return std::min<uint64_t>(count, (region.size - 4) / kRegionEntrySize);
}

bool ReadRegionEntry(const GrfBlock& region, uint32_t index, RegionEntry& entry) {
  if (index >= RegionEntryCount(region)) return false;
  ByteReader reader = region.Reader();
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

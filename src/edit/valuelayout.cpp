// Where the names and values of a ".valuetable" block lie, and the bytes of new values.
#include <charconv>
#include <cmath>
#include <cstring>

#include "edit/internal.h"

namespace {

// Byte position of the name key within a value entry. Scan reads the key there and
// EncodeValueEntry writes it there, so the two agree only while both use this constant. The key
// takes bytes 11 to 14, counted from the entry's first byte, where the two-byte type lies.
constexpr size_t kNameKeyOffset = 11;

// The payload's length as the reader reads it; false when it runs past the end.
bool SkipPayload(ByteReader& reader, ValueEntryLayout& entry) {
  // The lengths here must match what EncodePayload writes: one byte for a bool, four for an int or
  // float, the text and its zero byte for a string. A type without a case counts as having no
  // payload, so the scan goes on straight at the trailer.
  switch (static_cast<ValueType>(entry.type)) {
    case ValueType::Bool:
      return reader.Skip(1);
    case ValueType::Int:
    case ValueType::Float:
      return reader.Skip(4);
    case ValueType::String: {
      std::string text;
      return reader.ReadCString(text);
    }
    case ValueType::List: {
      if (!reader.ReadI32(entry.listCount)) return false;
      // A zero or negative count means that no members follow; only the four bytes of the count
      // itself are consumed.
      if (entry.listCount <= 0) return true;
      // Widened to size_t before the multiplication, so that with a 64-bit size_t a large count
      // cannot wrap to a small length and pass the bounds check in Skip.
      return reader.Skip(size_t{static_cast<uint32_t>(entry.listCount)} * kListMemberSize);
    }
    default:
      return true;
  }
}

}  // namespace

// Walks the block front to back, since names and strings vary in length and each position depends
// on the one before. Names and values are added to what the layout already holds, so it expects a
// fresh one. The error texts lack a subject, which the caller has to put in front; after a failure
// the layout keeps what was found so far.
bool ValueTableLayout::Scan(const uint8_t* data, size_t size, std::string& error) {
  ByteReader reader(data, size);
  if (!reader.Seek(kNameCountOffset) || !reader.ReadU32(nameCount) || !reader.Seek(kNamesOffset)) {
    error = "is shorter than its header";
    return false;
  }
  std::string text;
  for (uint32_t i = 0; i < nameCount; ++i) {
    uint32_t key;
    // An entry is the zero-terminated name, its four-byte key and four bytes passed over: the name
    // "hp" takes 3 + 4 + 4 = 11 bytes.
    if (!reader.ReadCString(text) || !reader.ReadU32(key) || !reader.Skip(4)) {
      error = "ends inside name entry " + std::to_string(i) + " of " + std::to_string(nameCount);
      return false;
    }
    // A key that occurs twice keeps its last name, while nameCount still counts both entries.
    // Hence PatchCounts starts from nameCount and not from names.size().
    names[key] = text;
  }
  namesEnd = reader.Position();
  // The value count lies five bytes past the names, and nine more bytes follow it: with namesEnd
  // at 100 the count is at 105 and the first value at 118.
  valueCountOffset = namesEnd + 5;
  if (!reader.Skip(5) || !reader.ReadI32(storedValueCount) || !reader.Skip(9)) {
    error = "ends before its value count";
    return false;
  }
  // A negative stored count is read as no values; PatchCounts applies the same floor.
  int32_t count = std::max(storedValueCount, 0);
  for (int32_t i = 0; i < count; ++i) {
    ValueEntryLayout entry;
    entry.offset = reader.Position();
    uint16_t type;
    if (!reader.ReadU16(type) || !reader.U32At(entry.offset + kNameKeyOffset, entry.nameKey) ||
        !reader.Seek(entry.offset + kValueEntryHeader)) {
      error = "ends inside value " + std::to_string(i) + " of " + std::to_string(count);
      return false;
    }
    entry.type = static_cast<int16_t>(type);
    entry.payload = reader.Position();
    if (!SkipPayload(reader, entry) || !reader.Skip(kValueEntryTrailer)) {
      error = "ends inside value " + std::to_string(i) + " of " + std::to_string(count);
      return false;
    }
    entry.end = reader.Position();
    values.push_back(entry);
  }
  valuesEnd = reader.Position();
  return true;
}

// Gives the lowest key whose name equals text, or a key not yet in use. The new key is not
// recorded, so a caller adding two names must enter the first in names before asking for the
// second, or both get the same key.
uint32_t ValueTableLayout::KeyFor(const std::string& text, bool& isNew) const {
  for (const auto& [key, name] : names) {
    if (name == text) {
      isNew = false;
      return key;
    }
  }
  isNew = true;
  if (names.empty()) return 1;
  // Taking the last element as the highest key relies on names being ordered by key. Keys 3 and 7
  // give 8; only when UINT32_MAX is taken does the search for a gap from 0 begin.
  uint32_t highest = names.rbegin()->first;
  if (highest != UINT32_MAX) return highest + 1;
  uint32_t key = 0;
  while (names.count(key)) ++key;  // some key is free: a block cannot name 2^32 of them
  return key;
}

std::vector<uint8_t> EncodePayload(const PropertyValue& value) {
  std::vector<uint8_t> bytes;
  switch (value.type) {
    case ValueType::Bool:
      bytes.push_back(value.boolValue ? 1 : 0);
      break;
    case ValueType::Int:
      bytes.resize(4);
      PutU32(bytes, 0, static_cast<uint32_t>(value.intValue));
      break;
    case ValueType::Float:
      bytes.resize(4);
      PutF32(bytes, 0, value.floatValue);
      break;
    case ValueType::String:
      bytes.assign(value.stringValue.begin(), value.stringValue.end());
      bytes.push_back(0);
      break;
    default:
      break;
  }
  return bytes;
}

// Builds a whole entry as Scan expects it: header, payload, trailer. Header bytes other than the
// type and the name key stay zero, as does the trailer.
std::vector<uint8_t> EncodeValueEntry(const PropertyValue& value, uint32_t nameKey) {
  std::vector<uint8_t> bytes(kValueEntryHeader, 0);
  // Cut to 16 bits and stored low byte first. Scan turns it back through int16_t, so a type of -1
  // is stored as FF FF and read as -1 again.
  uint16_t type = static_cast<uint16_t>(static_cast<int32_t>(value.type));
  bytes[0] = static_cast<uint8_t>(type);
  bytes[1] = static_cast<uint8_t>(type >> 8);
  PutU32(bytes, kNameKeyOffset, nameKey);
  std::vector<uint8_t> payload = EncodePayload(value);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  bytes.resize(bytes.size() + kValueEntryTrailer, 0);
  return bytes;
}

// Returns false for a list or an unknown type; out then carries the type but only default values.
bool StoredValue(const Value& value, PropertyValue& out) {
  out = PropertyValue();
  out.type = static_cast<ValueType>(value.type);
  switch (out.type) {
    case ValueType::Bool:
      out.boolValue = value.boolValue;
      return true;
    case ValueType::Int:
      out.intValue = value.intValue;
      return true;
    case ValueType::Float:
      out.floatValue = value.floatValue;
      return true;
    case ValueType::String:
      out.stringValue = value.stringValue;
      return true;
    default:
      return false;
  }
}

// The deltas are entries added minus entries removed, and a delta of zero leaves its count's bytes
// alone. With a stored value count of -1, adding one value writes 1, not 0.
void PatchCounts(ByteEdits& table, const ValueTableLayout& layout, int valueDelta, int nameDelta) {
  if (nameDelta) table.PutU32(kNameCountOffset, layout.nameCount + nameDelta);
  if (valueDelta) {
    table.PutU32(layout.valueCountOffset,
                 static_cast<uint32_t>(std::max(layout.storedValueCount, 0) + valueDelta));
  }
}

// ---- Property values as text ------------------------------------------------------------------

bool ParsePropertyType(const std::string& name, ValueType& type) {
  static const std::pair<const char*, ValueType> kTypes[] = {{"bool", ValueType::Bool},
                                                             {"int", ValueType::Int},
                                                             {"float", ValueType::Float},
                                                             {"string", ValueType::String}};
  for (const auto& [text, value] : kTypes) {
    if (name == text) {
      type = value;
      return true;
    }
  }
  return false;
}

// The whole text must be used up: "12x" fails because end stops at the x, and a number out of
// range fails through code. Leading blanks or a plus sign are refused too, as from_chars does not
// skip them. On failure out has already been reset.
bool ParsePropertyValue(ValueType type, const std::string& text, PropertyValue& out,
                        std::string& error) {
  out = PropertyValue();
  out.type = type;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  switch (type) {
    case ValueType::Bool:
      if (text == "true" || text == "1") {
        out.boolValue = true;
      } else if (text != "false" && text != "0") {
        error = "'" + text + "' is not a bool (true, false, 1 or 0)";
        return false;
      }
      return true;
    case ValueType::Int: {
      auto [end, code] = std::from_chars(first, last, out.intValue);
      if (text.empty() || code != std::errc() || end != last) {
        error = "'" + text + "' is not an int (a whole number of 32 bits)";
        return false;
      }
      return true;
    }
    case ValueType::Float: {
      auto [end, code] = std::from_chars(first, last, out.floatValue);
      // from_chars accepts "inf" and "nan", so the finite check has to refuse them.
      if (text.empty() || code != std::errc() || end != last || !std::isfinite(out.floatValue)) {
        error = "'" + text + "' is not a float (a finite number, '.' for decimals)";
        return false;
      }
      return true;
    }
    case ValueType::String:
      // Strings are stored zero-terminated; a zero byte inside would end the value early and shift
      // every entry read after it.
      if (text.find('\0') != std::string::npos) {
        error = "a string cannot hold a zero byte";
        return false;
      }
      out.stringValue = text;
      return true;
    default:
      error = "only bool, int, float and string values can be given";
      return false;
  }
}

// to_chars gives the shortest text that reads back as the same float, such as 0.1, and writes no
// terminator, so the length comes from result.ptr.
std::string FloatText(float value) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string VectorText(const Vector3& v) {
  return FloatText(v.x) + "," + FloatText(v.y) + "," + FloatText(v.z);
}

// Six significant digits hide the rounding of the conversion: 1.5707964 radians comes out as 90.
std::string DegreesText(const Vector3& radians) {
  std::string out;
  for (float angle : {radians.x, radians.y, radians.z}) {
    char text[32];
    auto result =
        std::to_chars(text, text + sizeof text, angle * kRadToDeg, std::chars_format::general, 6);
    if (!out.empty()) out += ',';
    out.append(text, result.ptr);
  }
  return out;
}

// The quotes are for display, and quotes inside the text are not escaped. ParsePropertyValue would
// take them as part of the string.
std::string PropertyText(const PropertyValue& value) {
  switch (value.type) {
    case ValueType::Bool:
      return value.boolValue ? "true" : "false";
    case ValueType::Int:
      return std::to_string(value.intValue);
    case ValueType::Float:
      return FloatText(value.floatValue);
    case ValueType::String:
      return "\"" + value.stringValue + "\"";
    default:
      return "?";
  }
}

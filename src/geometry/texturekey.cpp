/*
 * Turns a texture's name, suffix and diffuse value into a CRC-32 key and looks that key up in the
 * global pid. The key must be built byte for byte as the one stored there, so letter case, slash
 * direction and byte order are all settled before hashing. MatchTexture tries the exact diffuse
 * value first, and falls back to the values in kDiffuseFallbacks when neither suffix gives a
 * record.
 */
#include <array>
#include <cstring>

#include "geometry/geometry.h"

namespace {

std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // Each step shifts out the low bit and folds in the reflected CRC-32 polynomial when that bit
    // was set. For i = 128, seven plain shifts give 1 and the eighth gives 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

const std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

constexpr size_t kMaxKeyText = 511;

char KeyChar(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  if (c == '\\') return '/';
  return c;
}

// A string_view cannot be built from a null pointer, so a symbol without text becomes an empty
// name.
const char* TextOrEmpty(const char* text) {
  return text ? text : "";
}

TextureMatch FoundRecord(int index, bool transparent) {
  TextureMatch match;
  match.recordIndex = index;
  match.transparent = transparent;
  return match;
}

TextureMatch FindWithRecordFlag(uint32_t key) {
  int index = pid.FindTexture(key);
  if (index < 0) return TextureMatch();
  return FoundRecord(index, pid.records[index].transparent != 0);
}

}  // namespace

uint32_t Crc32(const uint8_t* bytes, size_t count) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < count; ++i) crc = kCrcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

uint32_t TextureKey(uint32_t value, std::string_view name, std::string_view suffix) {
  // The four extra bytes keep room for the value however long the text is.
  uint8_t text[kMaxKeyText + 4];
  size_t length = 0;
  for (std::string_view part : {name, suffix}) {
    for (char c : part) {
      // The limit covers name and suffix together; whatever exceeds it is left out of the key.
      if (length == kMaxKeyText) break;
      text[length++] = static_cast<uint8_t>(KeyChar(c));
    }
  }
  // Low byte first on any machine: 1.0f has the bits 0x3F800000 and adds 00 00 80 3F.
  for (int shift = 0; shift < 32; shift += 8) text[length++] = static_cast<uint8_t>(value >> shift);
  return Crc32(text, length);
}

uint32_t FindTextureKey(std::string_view name, std::string_view suffix) {
  uint32_t key = 0;
  for (float factor : kDiffuseFallbacks) {
    key = TextureKey(FloatBits(factor), name, suffix);
    if (pid.keyIndex.count(key)) return key;
  }
  // With no hit this is the last key tried, so the caller's own FindTexture decides whether there
  // is a record.
  return key;
}

TextureMatch MatchTexture(const MaterialMapping& mapping, float diffuse) {
  return MatchTexture(TextOrEmpty(grf.SymbolText(static_cast<int32_t>(mapping.nameSymbol))),
                      TextOrEmpty(grf.SymbolText(static_cast<int32_t>(mapping.suffixASymbol))),
                      TextOrEmpty(grf.SymbolText(static_cast<int32_t>(mapping.suffixBSymbol))),
                      diffuse);
}

TextureMatch MatchTexture(std::string_view name, std::string_view suffixA, std::string_view suffixB,
                          float diffuse) {
  uint32_t bits = FloatBits(diffuse);

  TextureMatch match = FindWithRecordFlag(TextureKey(bits, name, suffixA));
  if (match.recordIndex >= 0) return match;
  match = FindWithRecordFlag(TextureKey(bits, name, suffixB));
  if (match.recordIndex >= 0) return match;
  // A nameless material gets the two exact lookups above but no fallback values.
  if (name.empty()) return TextureMatch();

  // In the fallback the suffix that matched decides transparency, not the record's flag: suffixA
  // gives opaque, suffixB transparent.
  int index = pid.FindTexture(FindTextureKey(name, suffixA));
  if (index >= 0) return FoundRecord(index, false);
  index = pid.FindTexture(FindTextureKey(name, suffixB));
  if (index >= 0) return FoundRecord(index, true);
  return TextureMatch();
}

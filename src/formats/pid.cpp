/*
 * Parses a table of texture records and their palettes from memory, and reads the texels those
 * records point at from a second file held open in swp. Loading starts by clearing everything, the
 * open swp included, so OpenSwp has to come after Load. A key then leads through FindTexture to a
 * record index, which ReadTexelIndices turns into one palette index per texel, while PaletteOf
 * gives the colours for the same record. The free functions work out in 64 bits which swp bytes a
 * record covers, and ReadTexelIndices consults them before it allocates.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "formats/formats.h"
#include "formats/internal.h"

PidFile pid;

namespace {

constexpr size_t kPaletteStart = 32;
constexpr size_t kPaletteOverhead = 16;  // three words before the entries, one after
constexpr size_t kRecordSize = 56;

// Reads 14 words in file order, which is the 56 bytes of kRecordSize; the && chain keeps that
// order and stops at the first failed read.
bool ReadRecord(ByteReader& file, TextureRecord& record) {
  uint32_t unused;
  return file.ReadU32(unused) && file.ReadU32(record.swpOffset) && file.ReadI32(record.width) &&
         file.ReadI32(record.height) && file.ReadU32(record.rowPitch) &&
         file.ReadU32(record.bitsPerTexel) && file.ReadU32(unused) &&
         file.ReadU32(record.transparent) && file.ReadU32(unused) && file.ReadU32(record.flags) &&
         file.ReadI32(record.palette) && file.ReadU32(unused) && file.ReadU32(record.key) &&
         file.ReadU32(record.level);
}

bool ReadPalette(ByteReader& file, std::vector<PaletteEntry>& entries) {
  uint32_t unused, count = 0;
  if (!file.ReadU32(unused) || !file.ReadU32(count) || !file.Skip(4)) return false;
  // Checked before the resize, so a damaged count cannot ask for a huge array and the byte reads
  // below cannot run out.
  if (count > file.Remaining() / 4) return false;
  entries.resize(count);
  for (PaletteEntry& entry : entries) {
    file.ReadU8(entry.blue);
    file.ReadU8(entry.green);
    file.ReadU8(entry.red);
    file.ReadU8(entry.unused);
  }
  return file.Skip(4);
}

}  // namespace

uint64_t SwpTexelBytes(const TextureRecord& record) {
  // Rounds up to whole bytes: 15 bits take 2. A depth of 0 still counts as 1, which keeps the
  // division in SwpTexelsWithin valid.
  return std::max<uint64_t>(1, (uint64_t{record.bitsPerTexel} + 7) / 8);
}

uint64_t SwpEndOf(const TextureRecord& record) {
  if (record.width <= 0 || record.height <= 0 || record.width > kMaxTextureSide ||
      record.height > kMaxTextureSide) {
    return 0;
  }
  // The last row counts only its texels, not a full pitch: offset 100, 4x3 texels of 8 bits and
  // pitch 10 end at 100 + 20 + 4 = 124.
  uint64_t rowBytes = SwpTexelBytes(record) * static_cast<uint64_t>(record.width);
  return record.swpOffset + uint64_t{record.rowPitch} * static_cast<uint64_t>(record.height - 1) +
         rowBytes;
}

uint64_t SwpTexelsWithin(const TextureRecord& record, uint64_t swpSize) {
  if (SwpEndOf(record) == 0) return 0;
  const uint64_t texelBytes = SwpTexelBytes(record);
  const uint64_t rowBytes = texelBytes * static_cast<uint64_t>(record.width);
  uint64_t within = 0;
  for (int32_t y = 0; y < record.height; ++y) {
    const uint64_t start = record.swpOffset + uint64_t{record.rowPitch} * static_cast<uint64_t>(y);
    if (start >= swpSize) break;  // and so do the rows after it
    // A row cut by the end of the file counts its whole texels only. With the 4x3 example and a
    // 115-byte file, rows start at 100, 110 and 120, giving 4 + 4 + 0 = 8.
    within += std::min(rowBytes, swpSize - start) / texelBytes;
  }
  return within;
}

bool MostlyWithinSwp(const TextureRecord& record, uint64_t swpSize) {
  const uint64_t end = SwpEndOf(record);  // 0 also for a side out of range
  if (end == 0 || end <= swpSize) return true;
  const uint64_t texels =
      static_cast<uint64_t>(record.width) * static_cast<uint64_t>(record.height);
  // Exactly half is enough: 8 of 12 texels pass, 5 of 12 do not.
  return 2 * SwpTexelsWithin(record, swpSize) >= texels;
}

PidFile::~PidFile() {
  Clear();
}

void PidFile::Clear() {
  records.clear();
  palettes.clear();
  keyIndex.clear();
  swpReported.clear();
  if (swp) std::fclose(swp);
  swp = nullptr;
}

bool PidFile::Fail(std::string reason) {
  // Drops whatever was parsed before the failure, so a failed load leaves no partial records or
  // palettes. Clear does not touch loadError.
  Clear();
  loadError = std::move(reason);
  return false;
}

bool PidFile::Load(const char* fileName) {
  Clear();
  std::string reason;
  std::vector<uint8_t> bytes;
  if (!ReadRegularFile(fileName, bytes, reason)) return Fail(reason);
  return LoadFromMemory(bytes.data(), bytes.size());
}

bool PidFile::LoadFromMemory(const uint8_t* bytes, size_t size) {
  Clear();
  ByteReader file(bytes, size);
  uint32_t version = 0, unused, recordOffset = 0, recordCount = 0, paletteCount = 0;
  if (!file.ReadU32(version) || !file.ReadU32(unused) || !file.ReadU32(recordOffset) ||
      !file.ReadU32(recordCount) || !file.ReadU32(unused) || !file.ReadU32(paletteCount)) {
    return Fail("the file is shorter than the 24-byte header");
  }
  if (version != kPidVersion) return Fail(FormatText("version %u is not %u", version, kPidVersion));

  // Dividing the remaining bytes avoids a product that could overflow, and bounds the allocation
  // by the file's size.
  if (!file.Seek(recordOffset) || recordCount > file.Remaining() / kRecordSize) {
    return Fail(FormatText("%u texture records at offset %u run past the end of the file",
                           recordCount, recordOffset));
  }
  records.resize(recordCount);
  for (uint32_t i = 0; i < recordCount; ++i) {
    ReadRecord(file, records[i]);  // fits: checked against the count above
    // Only level 0 records are indexed; when two share a key, the later one wins.
    if (records[i].level == 0) keyIndex[records[i].key] = static_cast<int>(i);
  }

  if (!file.Seek(kPaletteStart) || paletteCount > file.Remaining() / kPaletteOverhead) {
    return Fail(FormatText("%u palettes run past the end of the file", paletteCount));
  }
  // The extra last entry holds the built-in palette, which PaletteOf returns for palette -1.
  palettes.resize(size_t{paletteCount} + 1);
  for (uint32_t i = 0; i < paletteCount; ++i) {
    if (!ReadPalette(file, palettes[i])) {
      return Fail(FormatText("palette %u runs past the end of the file", i));
    }
  }
  PaletteEntry builtIn;
  builtIn.blue = 210;
  builtIn.green = 255;
  palettes[paletteCount].assign(kBuiltInPaletteSize, builtIn);

  loadError.clear();
  return true;
}

int PidFile::FindTexture(uint32_t key) const {
  auto found = keyIndex.find(key);
  if (found == keyIndex.end()) return -1;
  int index = found->second;
  if (index < 0 || static_cast<size_t>(index) >= records.size()) return -1;
  const TextureRecord& full = records[index];
  int width = full.width, height = full.height;
  if (width <= maxTextureSize && height <= maxTextureSize) return index;
  // Both sides halve together until they fit: 512x256 with a limit of 128 becomes 128x64, so the
  // scan below looks for a level whose low byte is 128.
  while (width > maxTextureSize || height > maxTextureSize) {
    width /= 2;
    height /= 2;
  }
  // Smaller copies are found only if they directly follow the full-size record under the same key;
  // without a match the full-size index is returned.
  for (size_t i = index; i < records.size() && records[i].key == key; ++i) {
    if (static_cast<int>(records[i].level & 0xFF) == width) return static_cast<int>(i);
  }
  return index;
}

bool PidFile::OpenSwp(const char* fileName) {
  if (swp) std::fclose(swp);
  swp = OpenRegularFile(fileName, loadError);
  return swp != nullptr;
}

bool PidFile::SwpSize(uint64_t& size) const {
  if (!swp) return false;
  off_t here = ftello(swp);
  if (here < 0 || fseeko(swp, 0, SEEK_END) != 0) return false;
  off_t end = ftello(swp);
  // The old position is restored before end is tested, so a failed ftello does not leave the file
  // at its end.
  if (fseeko(swp, here, SEEK_SET) != 0 || end < 0) return false;
  size = static_cast<uint64_t>(end);
  return true;
}

uint64_t PidFile::SwpBytesNeeded() const {
  uint64_t needed = 0;
  for (const TextureRecord& record : records) needed = std::max(needed, SwpEndOf(record));
  return needed;
}

const std::vector<PaletteEntry>* PidFile::PaletteOf(const TextureRecord& record) const {
  if (palettes.empty()) return nullptr;
  if (record.palette == -1) return &palettes.back();
  if (record.palette < 0 || static_cast<size_t>(record.palette) >= palettes.size()) return nullptr;
  return &palettes[record.palette];
}

size_t PidFile::ReadSwp(uint64_t offset, uint8_t* out, size_t count) const {
  // The bound comes first because off_t is signed. A result below count means the file ended early
  // or the read failed.
  if (!swp || offset > static_cast<uint64_t>(INT64_MAX)) return 0;
  if (fseeko(swp, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
  return std::fread(out, 1, count, swp);
}

// Every refusal comes before indices is assigned, so a false result leaves the caller's vector as
// it was. A side of 0 is accepted and gives an empty vector.
bool PidFile::ReadTexelIndices(int recordIndex, std::vector<uint8_t>& indices) const {
  if (!swp || recordIndex < 0 || static_cast<size_t>(recordIndex) >= records.size()) return false;
  const TextureRecord& record = records[recordIndex];
  if (record.width < 0 || record.height < 0 || record.width > kMaxTextureSide ||
      record.height > kMaxTextureSide) {
    return false;
  }
  uint64_t swpSize = 0;
  if (!SwpSize(swpSize)) return false;
  bool hasTexels = record.bitsPerTexel == 8 || record.bitsPerTexel == 16;
  if (!MostlyWithinSwp(record, swpSize)) return false;
  size_t width = record.width, height = record.height;
  indices.assign(width * height, 0);
  // Other depths succeed with every index 0.
  if (!hasTexels) return true;
  size_t rowBytes = width * (record.bitsPerTexel / 8);
  std::vector<uint8_t> row(rowBytes);
  for (size_t y = 0; y < height; ++y) {
    uint64_t offset = record.swpOffset + uint64_t{record.rowPitch} * y;
    if (offset >= swpSize) continue;  // stays 0
    size_t got = ReadSwp(offset, row.data(), rowBytes);
    // The row buffer is reused, so after a short read its tail would still hold the previous row's
    // texels.
    std::fill(row.begin() + got, row.end(), 0);
    uint8_t* out = indices.data() + y * width;
    if (record.bitsPerTexel == 8) {
      std::copy(row.begin(), row.end(), out);
    } else {
      ByteReader texels(row.data(), row.size());
      for (size_t x = 0; x < width; ++x) {
        uint16_t texel = 0;
        texels.ReadU16(texel);
        out[x] = TexelIndex16(texel);
      }
    }
  }
  return true;
}

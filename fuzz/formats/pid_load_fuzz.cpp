// PidFile::LoadFromMemory on any bytes, then FindTexture at several size limits and the texel
// indices of the first records read from the SWP part of the input.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "formats/formats.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t pidLength = 0;
  if (!ByteReader(data, size).U32At(0, pidLength)) return 0;
  size_t pidSize = std::min<size_t>(pidLength, size - 4);
  PidFile directory;
  if (!directory.LoadFromMemory(data + 4, pidSize)) {
    Check(!directory.loadError.empty() && directory.records.empty());
    return 0;
  }
  Check(!directory.palettes.empty() && directory.palettes.back().size() == 256);

  int recordCount = static_cast<int>(directory.records.size());
  for (int limit : {64, 128, 1, 0}) {
    directory.maxTextureSize = limit;
    for (const auto& [key, index] : directory.keyIndex) {
      int found = directory.FindTexture(key);
      Check(found >= index && found < recordCount);
      Check(directory.FindTexture(key ^ 0x5A5A5A5A) < recordCount);
    }
  }

  // The SWP part; fmemopen needs at least one byte.
  std::vector<uint8_t> swp(data + 4 + pidSize, data + size);
  if (swp.empty()) swp.push_back(0);
  directory.swp = fmemopen(swp.data(), swp.size(), "rb");
  if (!directory.swp) return 0;
  std::vector<uint8_t> indices;
  for (int i = 0; i < recordCount && i < 8; ++i) {
    const TextureRecord& record = directory.records[i];
    // Large valid sizes only cost time; sides out of range and textures mostly past the end of
    // the SWP part still reach the reader's refusal.
    bool large = record.width > 0 && record.height > 0 && record.width <= kMaxTextureSide &&
                 record.height <= kMaxTextureSide && record.width * record.height > (1 << 18) &&
                 MostlyWithinSwp(record, swp.size());
    if (!large && directory.ReadTexelIndices(i, indices)) {
      Check(indices.size() == static_cast<size_t>(record.width) * record.height);
      Check(MostlyWithinSwp(record, swp.size()));
    }
    const std::vector<PaletteEntry>* palette = directory.PaletteOf(record);
    if (palette && !palette->empty()) Check((*palette)[0].unused == (*palette)[0].unused);
  }
  directory.Clear();
  return 0;
}

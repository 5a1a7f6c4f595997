// Texture decoding: palette indices from the SWP file to RGBA, and the colour spreading into
// transparent texels. Headless.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "formats/formats.h"
#include "geometry/geometry.h"
#include "render/texels.h"
#include "ui/ui.h"

// Turns one texture record into RGBA bytes: GetTexels rejects records it cannot use, maps palette
// indices to colours and, for transparent records, has Bleed give the alpha-0 texels a nearby
// colour. Bleed works down a pyramid of images, each a quarter of the side of the one above, then
// fills colours on the way back up. The pyramid lives in gBleedLevels, which every decode
// overwrites, so two decodes must not run at the same time. SetTexels then hands the finished
// bytes to a texture entry.
ImageView gBleedLevels[kBleedLevelCount];

namespace {

constexpr uint8_t kGrey = 0x80;

// Returns false in every case, so a caller can log, fill refusal and fail in one return statement.
bool RefuseTexture(int recordIndex, const char* reason, std::string* refusal) {
  LogMessage("\nWARNING: texture record %d is not used: %s", recordIndex, reason);
  if (refusal) *refusal = reason;
  return false;
}

// A record whose first texel lies past the end of the SWP file has nothing there, and one of
// which less than half the texels lie within it would be mostly made-up: both are refused. One
// that is mostly there keeps index 0 for the missing texels. Each is logged once.
bool CheckSwpCoverage(int recordIndex, const TextureRecord& record, uint64_t swpSize) {
  uint64_t end = SwpEndOf(record);
  if (end <= swpSize) return true;
  // insert reports true only for an index not yet in the set, which keeps repeated decodes of a
  // record from logging again.
  bool first = pid.swpReported.insert(recordIndex).second;
  unsigned long long have = swpSize, need = end;
  if (record.swpOffset >= swpSize) {
    if (first) {
      LogMessage(
          "\nWARNING: texture record %d is not used: its %d x %d texels start at byte %u, "
          "past the end of the SWP file (%llu bytes)",
          recordIndex, record.width, record.height, record.swpOffset, have);
    }
    return false;
  }
  if (!MostlyWithinSwp(record, swpSize)) {
    if (first) {
      unsigned long long within = SwpTexelsWithin(record, swpSize);
      LogMessage(
          "\nWARNING: texture record %d is not used: only %llu of its %d x %d texels lie within "
          "the SWP file (%llu bytes), less than half",
          recordIndex, within, record.width, record.height, have);
    }
    return false;
  }
  if (first) {
    LogMessage(
        "\nWARNING: texture record %d runs past the end of the SWP file: its %d x %d "
        "texels need %llu bytes, the file holds %llu; the missing texels are 0",
        recordIndex, record.width, record.height, need, have);
  }
  return true;
}

uint8_t* TexelAt(ImageView& image, int32_t x, int32_t y) {
  return image.texels + (static_cast<size_t>(y) * image.width + x) * 4;
}

// The texel of the reduced image that covers (x, y) of the larger one.
uint8_t* CoveringTexel(ImageView& reduced, int32_t x, int32_t y) {
  // The clamp serves sides that are not multiples of 4: width 10 reduces to 2, and x = 9 gives 9 /
  // 4 = 2, which is pulled back to column 1.
  return TexelAt(reduced, std::min(x / 4, reduced.width - 1), std::min(y / 4, reduced.height - 1));
}

// The buffer may still hold an earlier texture, so every texel in use is reset to grey with alpha
// 0, which marks it as having no colour yet.
void PrepareLevel(ImageView& level, int32_t width, int32_t height) {
  level.width = width;
  level.height = height;
  size_t needed = static_cast<size_t>(width) * height;
  if (level.capacity < needed) {
    level.storage.assign(needed * 4, 0);
    level.capacity = needed;
  }
  level.texels = level.storage.data();
  for (size_t i = 0; i < needed; ++i) {
    uint8_t* texel = level.texels + i * 4;
    texel[0] = texel[1] = texel[2] = kGrey;
    texel[3] = 0;
  }
}

}  // namespace

void Bleed(ImageView& image, int level) {
  if (image.width < 4 || image.height < 4) return;
  // Beyond the last level a side would be at least 4^9 texels, far above kMaxTextureSide.
  if (level < 0 || level >= kBleedLevelCount) return;
  ImageView& reduced = gBleedLevels[level];
  PrepareLevel(reduced, image.width / 4, image.height / 4);
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      const uint8_t* texel = TexelAt(image, x, y);
      // No averaging: the last visible texel of a block in scan order wins. A block without one
      // keeps alpha 0.
      if (texel[3] != 0) std::memcpy(CoveringTexel(reduced, x, y), texel, 4);
    }
  }
  // Must run between the two passes: it fills the blocks still without colour, which the second
  // pass then copies from. A 64 x 64 image goes through 16, 4 and 1.
  Bleed(reduced, level + 1);
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      uint8_t* texel = TexelAt(image, x, y);
      // Three bytes only, so the texel takes the colour but stays transparent.
      if (texel[3] == 0) std::memcpy(texel, CoveringTexel(reduced, x, y), 3);
    }
  }
}

bool GetTexels(int recordIndex, int32_t& width, int32_t& height, std::vector<uint8_t>& rgba,
               std::string* refusal) {
  if (recordIndex < 0 || static_cast<size_t>(recordIndex) >= pid.records.size()) {
    return RefuseTexture(recordIndex, "no such record", refusal);
  }
  const TextureRecord& record = pid.records[recordIndex];
  if (record.width <= 0 || record.height <= 0 || record.width > kMaxTextureSide ||
      record.height > kMaxTextureSide) {
    return RefuseTexture(recordIndex, "bad size", refusal);
  }
  const std::vector<PaletteEntry>* palette = pid.PaletteOf(record);
  if (!palette) return RefuseTexture(recordIndex, "no such palette", refusal);
  uint64_t swpSize = 0;
  if (!pid.SwpSize(swpSize)) return RefuseTexture(recordIndex, "no SWP file", refusal);
  // The check logs for itself, hence no RefuseTexture here, which would log on every attempt.
  if (!CheckSwpCoverage(recordIndex, record, swpSize)) {
    if (refusal) *refusal = "texels past the end of the SWP file";
    return false;
  }
  std::vector<uint8_t> indices;
  if (!pid.ReadTexelIndices(recordIndex, indices))
    return RefuseTexture(recordIndex, "no texels", refusal);

  // The outputs are first written here, so a refused record leaves the caller's values untouched.
  width = record.width;
  height = record.height;
  rgba.resize(indices.size() * 4);
  const PaletteEntry kNoEntry;  // an empty palette has not even an entry 0: black
  for (size_t k = 0; k < indices.size(); ++k) {
    uint8_t index = indices[k] < palette->size() ? indices[k] : 0;
    const PaletteEntry& entry = palette->empty() ? kNoEntry : (*palette)[index];
    uint8_t* texel = rgba.data() + k * 4;
    texel[0] = entry.red;
    texel[1] = entry.green;
    texel[2] = entry.blue;
    // Tests the index after substitution, so an out-of-range index in a transparent record also
    // becomes transparent.
    texel[3] = record.transparent != 0 && index == 0 ? 0 : 255;
  }
  if (record.transparent != 0) {
    // A view straight onto rgba, so Bleed edits the result in place.
    ImageView borrowed;
    borrowed.width = width;
    borrowed.height = height;
    borrowed.texels = rgba.data();
    Bleed(borrowed, 0);
  }
  return true;
}

void SetTexels(TextureEntry& entry, int32_t width, int32_t height, std::vector<uint8_t>&& rgba) {
  entry.texels = std::move(rgba);
  entry.width = width;
  entry.height = height;
  if (width == 256 || height == 256) {
    gTex256.value += 1;
  } else {
    gTexOther.value += 1;
  }
}

// Widening to 64 bits keeps abs defined for INT32_MIN, whose only bit the mask then clears, giving
// false. Clearing the lowest set bit leaves 0 for 8 (8 & 7) but 8 for 12 (12 & 11).
bool IsPowerOfTwo(int32_t v) {
  uint32_t magnitude = static_cast<uint32_t>(std::abs(static_cast<int64_t>(v))) & 0x7FFFFFFFu;
  return magnitude != 0 && (magnitude & (magnitude - 1)) == 0;
}

// Texture decoding: the texels of a record of the PID directory from the SWP file, as RGBA with
// the colour spread into the transparent texels. Headless (vv_texels): no GL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TextureEntry;

// An RGBA image the colour spreading works on: 4 bytes per texel in the order red, green, blue,
// alpha (as a little-endian 32-bit word: alpha the most significant byte, red the least).
class ImageView {
 public:
  int32_t width = 0;
  int32_t height = 0;
  size_t capacity = 0;  // texels the own buffer holds; 0 when the texels are borrowed
  uint8_t* texels = nullptr;
  std::vector<uint8_t> storage;  // the own buffer of a reduced level
};

constexpr int kBleedLevelCount = 8;
// The reduced levels of the colour spreading, reused from texture to texture; they only grow.
extern ImageView gBleedLevels[kBleedLevelCount];

// Decodes texture record recordIndex of pid from the open SWP file into RGBA (row 0 first):
// palette colours, alpha 0 for index 0 of a transparent record, colour spread into the
// transparent texels. A palette index beyond its palette's entries reads as index 0. False
// (with a log line) for a record that cannot be a texture: a bad index, a side that is not
// positive or above kMaxTextureSide, a palette that does not exist, no SWP file; the reason also
// goes into refusal when given.
bool GetTexels(int recordIndex, int32_t& width, int32_t& height, std::vector<uint8_t>& rgba,
               std::string* refusal = nullptr);
// Fills the colour of image's alpha-0 texels from a four times smaller image, recursively
// through gBleedLevels[level …].
void Bleed(ImageView& image, int level);
// Gives the entry its texels and counts the decoding in "gTex256" or "gTexOther".
void SetTexels(TextureEntry& entry, int32_t width, int32_t height, std::vector<uint8_t>&& rgba);
// True when exactly one of bits 0 to 30 of |v| is set.
bool IsPowerOfTwo(int32_t v);

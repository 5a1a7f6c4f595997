// The texture catalogue: every record of the texture directory as the viewer decodes it, its
// caption and its picture over a checkerboard. Headless: the browser window is the platform's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/image.h"

class TextureFacts {
 public:
  int record = -1;
  int32_t width = 0, height = 0;  // of the decoded picture, else as the record says
  uint32_t bitsPerTexel = 0;
  bool transparent = false;  // palette index 0 is see-through
  int32_t palette = 0;
  uint32_t key = 0;
  uint32_t level = 0;
  bool decoded = false;
  std::string refusal;  // why the record cannot be a texture, when not decoded
  size_t transparentTexels = 0;
};

// Decodes record as the viewer does (GetTexels). The facts are filled either way; picture only
// when the record decodes.
bool DescribeTextureRecord(int record, TextureFacts& facts, RgbaImage& picture);
// Lines about the record: "#12", "64 x 32, 8 bit" and "transparent" when it is, or "#12",
// "refused: bad size".
std::string TextureCaption(const TextureFacts& facts);
// The picture with its see-through texels over a grey checkerboard of cell x cell squares.
RgbaImage OnCheckerboard(const RgbaImage& picture, int cell);

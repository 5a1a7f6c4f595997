// The texture catalogue: every record of the texture directory as the viewer decodes it.
#include <cstdio>
#include <utility>

#include "formats/formats.h"
#include "render/texels.h"
#include "views/textures.h"

bool DescribeTextureRecord(int record, TextureFacts& facts, RgbaImage& picture) {
  facts = TextureFacts();
  facts.record = record;
  // A number outside the directory keeps the default facts, and the decoder is still asked so that
  // the caller gets its refusal.
  if (record >= 0 && static_cast<size_t>(record) < pid.records.size()) {
    const TextureRecord& r = pid.records[static_cast<size_t>(record)];
    facts.width = r.width;
    facts.height = r.height;
    facts.bitsPerTexel = r.bitsPerTexel;
    facts.transparent = r.transparent != 0;
    facts.palette = r.palette;
    facts.key = r.key;
    facts.level = r.level;
  }
  picture = RgbaImage();
  std::vector<uint8_t> rgba;
  int32_t width = 0, height = 0;
  if (!GetTexels(record, width, height, rgba, &facts.refusal)) return false;
  facts.decoded = true;
  // The decoded size replaces the one from the record.
  facts.width = width;
  facts.height = height;
  // Alpha is the fourth byte of each texel, at 3, 7, 11 and so on. The count has to come before
  // rgba is moved into the picture.
  for (size_t i = 3; i < rgba.size(); i += 4) facts.transparentTexels += rgba[i] == 0 ? 1 : 0;
  picture = RgbaImage{width, height, std::move(rgba)};
  return true;
}

std::string TextureCaption(const TextureFacts& facts) {
  // A refusal too long for the buffer is cut by snprintf.
  char text[160];
  if (!facts.decoded) {
    std::snprintf(text, sizeof text, "#%d\nrefused: %s", facts.record, facts.refusal.c_str());
  } else {
    std::snprintf(text, sizeof text, "#%d\n%d x %d, %u bit%s", facts.record, facts.width,
                  facts.height, facts.bitsPerTexel, facts.transparent ? "\ntransparent" : "");
  }
  return text;
}

RgbaImage OnCheckerboard(const RgbaImage& picture, int cell) {
  RgbaImage out = picture;
  // Keeps the divisions by cell below from dividing by zero.
  if (cell < 1) cell = 1;
  for (int32_t y = 0; y < out.height; ++y) {
    for (int32_t x = 0; x < out.width; ++x) {
      uint8_t* texel = out.rgba.data() + (static_cast<size_t>(y) * out.width + x) * 4;
      if (texel[3] == 255) continue;
      // With cells of 8, texel (8, 0) gives 1 + 0, odd, so the darker grey; (8, 8) gives 1 + 1,
      // even, so the lighter.
      const uint8_t grey = ((x / cell + y / cell) % 2) ? 0x99 : 0xDD;
      // Alpha is 0 or 255 in decoded textures; blend anyway for any other picture.
      const int alpha = texel[3];
      // A channel of 100 with alpha 51 over grey 153 gives (5100 + 31212) / 255 = 142. Alpha 0
      // gives the plain grey.
      for (int c = 0; c < 3; ++c)
        texel[c] = static_cast<uint8_t>((texel[c] * alpha + grey * (255 - alpha)) / 255);
      texel[3] = 255;
    }
  }
  return out;
}

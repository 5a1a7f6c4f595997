// PNG pictures of 8-bit RGBA texels, through libpng. Row 0 of the texels is the first row of the
// file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class RgbaImage {
 public:
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, row 0 first
};

// Encodes the picture; on failure returns false and says why in error.
bool EncodePng(const RgbaImage& image, std::vector<uint8_t>& png, std::string& error);
// Encodes the picture into a file (written whole, or not at all on failure).
bool WritePngFile(const std::string& path, const RgbaImage& image, std::string& error);
// Decodes any PNG into 8-bit RGBA.
bool DecodePng(const std::vector<uint8_t>& png, RgbaImage& image, std::string& error);

/*
 * Converts between RgbaImage and PNG data in memory through libpng's simplified png_image
 * interface. Both directions zero the control structure, set its version and ask for 8-bit RGBA,
 * four bytes a texel with no padding between rows. Writing checks the picture's shape first,
 * because libpng is given only a pointer to the texels and not their length.
 */
#include <png.h>

#include <cstring>
#include <limits>

#include "core/safefile.h"
#include "image/image.h"

namespace {

bool ValidShape(const RgbaImage& image, std::string& error) {
  if (image.width <= 0 || image.height <= 0 || image.width > PNG_USER_WIDTH_MAX ||
      image.height > PNG_USER_HEIGHT_MAX) {
    error = "picture size " + std::to_string(image.width) + " x " + std::to_string(image.height) +
            " cannot be written";
    return false;
  }
  // The cast makes the product a size_t before it can overflow an int. A 2 x 3 picture must hold
  // exactly 24 bytes.
  if (image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
    error = "picture holds " + std::to_string(image.rgba.size()) + " bytes, not width x height x 4";
    return false;
  }
  return true;
}

}  // namespace

bool EncodePng(const RgbaImage& image, std::vector<uint8_t>& png, std::string& error) {
  if (!ValidShape(image, error)) return false;
  png_image writer;
  std::memset(&writer, 0, sizeof writer);
  writer.version = PNG_IMAGE_VERSION;
  writer.width = static_cast<png_uint_32>(image.width);
  writer.height = static_cast<png_uint_32>(image.height);
  writer.format = PNG_FORMAT_RGBA;
  writer.flags = PNG_IMAGE_FLAG_FAST;
  // Room for the largest PNG of the picture, so it is compressed once.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(writer);
  png.resize(size);
  // size goes in as the room available and comes back as the bytes written. The zeros mean no
  // reduction to 8 bits and tightly packed rows.
  if (!png_image_write_to_memory(&writer, png.data(), &size, 0, image.rgba.data(), 0, nullptr)) {
    error = writer.message;
    png_image_free(&writer);
    png.clear();
    return false;
  }
  png.resize(size);
  return true;
}

bool WritePngFile(const std::string& path, const RgbaImage& image, std::string& error) {
  std::vector<uint8_t> png;
  // An encoding failure stops here, before the file is touched.
  return EncodePng(image, png, error) && WriteFileSafely(path, png, &error);
}

bool DecodePng(const std::vector<uint8_t>& png, RgbaImage& image, std::string& error) {
  png_image reader;
  std::memset(&reader, 0, sizeof reader);
  reader.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&reader, png.data(), png.size())) {
    error = reader.message;
    return false;
  }
  // Set after the header is read, since that call fills in the file's own format; libpng then
  // converts to this one.
  reader.format = PNG_FORMAT_RGBA;
  if (reader.width > static_cast<png_uint_32>(std::numeric_limits<int32_t>::max()) ||
      reader.height > static_cast<png_uint_32>(std::numeric_limits<int32_t>::max())) {
    error = "picture too large";
    png_image_free(&reader);
    return false;
  }
  image.width = static_cast<int32_t>(reader.width);
  image.height = static_cast<int32_t>(reader.height);
  // The size follows from the format set above: width x height x 4 bytes.
  image.rgba.assign(PNG_IMAGE_SIZE(reader), 0);
  // A failure here leaves image with its new size but without complete texels, so it is usable
  // only when true is returned.
  if (!png_image_finish_read(&reader, nullptr, image.rgba.data(), 0, nullptr)) {
    error = reader.message;
    png_image_free(&reader);
    return false;
  }
  return true;
}

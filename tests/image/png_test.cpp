/*
 * Encodes small pictures to PNG, decodes them again and compares the bytes, in memory and through
 * a file. Failures have to return false, in several cases with a given reason in error. The file
 * tests work in a temporary folder named after the process id, so that simultaneous runs keep
 * apart, and remove it at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "core/safefile.h"
#include "image/image.h"
#include "test_files.h"

namespace {

// Makes the bytes depend on the position, so that swapped rows, columns or channels show: pixel
// (4, 2) is 160, 120, 6, 251.
RgbaImage Gradient(int32_t width, int32_t height) {
  RgbaImage image{width, height, {}};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      image.rgba.insert(image.rgba.end(),
                        {static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 60),
                         static_cast<uint8_t>(x + y), static_cast<uint8_t>(255 - x)});
    }
  }
  return image;
}

TEST(Png, RoundTripKeepsEveryByteAndTheRowOrder) {
  RgbaImage original = Gradient(5, 3);
  std::vector<uint8_t> png;
  std::string error;
  ASSERT_TRUE(EncodePng(original, png, error)) << error;
  ASSERT_GE(png.size(), 8u);
  // Bytes 1 to 3 of the PNG signature are the letters PNG.
  EXPECT_EQ(png[1], 'P');
  RgbaImage decoded;
  ASSERT_TRUE(DecodePng(png, decoded, error)) << error;
  EXPECT_EQ(decoded.width, 5);
  EXPECT_EQ(decoded.height, 3);
  EXPECT_EQ(decoded.rgba, original.rgba);
}

TEST(Png, RefusesPicturesWhoseBytesDoNotMatchTheirShape) {
  std::vector<uint8_t> png;
  std::string error;
  // One byte short of 2 x 2 x 4 = 16.
  RgbaImage shortOfBytes{2, 2, std::vector<uint8_t>(15)};
  EXPECT_FALSE(EncodePng(shortOfBytes, png, error));
  EXPECT_NE(error.find("not width x height x 4"), std::string::npos);
  // The empty byte list does match 0 x 4 x 4, so it is the zero width itself that is refused.
  RgbaImage empty{0, 4, {}};
  EXPECT_FALSE(EncodePng(empty, png, error));
  RgbaImage decoded;
  EXPECT_FALSE(DecodePng({1, 2, 3}, decoded, error));
}

TEST(Png, WritesAFileAndSaysWhyWhenItCannot) {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vv_png_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::string path = (folder / "picture.png").string();
  std::string error;
  ASSERT_TRUE(WritePngFile(path, Gradient(4, 4), error)) << error;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  RgbaImage decoded;
  ASSERT_TRUE(DecodePng(bytes, decoded, error)) << error;
  EXPECT_EQ(decoded.rgba, Gradient(4, 4).rgba);
  // The folder "missing" is not created on the way, so the file can't be created.
  EXPECT_FALSE(WritePngFile((folder / "missing" / "picture.png").string(), Gradient(1, 1), error));
  EXPECT_NE(error.find("cannot create"), std::string::npos);
  std::filesystem::remove_all(folder);
}

// A full disk leaves the old picture byte for byte, no temporary file beside it, and says why.
TEST(Png, AFullDiskKeepsTheOldFile) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vv_png_full_" + std::to_string(::getpid()));
  const std::string path = (folder / "picture.png").string();
  WriteFile(path, "the old picture");
  // A PNG's signature and first chunk already take 8 + 25 = 33 bytes, so writing has to fail
  // partway.
  SetSafeFileWriteLimit(20);
  std::string error;
  EXPECT_FALSE(WritePngFile(path, Gradient(4, 4), error));
  SetSafeFileWriteLimit(-1);
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(path), "the old picture");
  EXPECT_TRUE(HiddenEntries(folder).empty());
  std::filesystem::remove_all(folder);
}

}  // namespace

// Textures for tests: written with the level writers, loaded into pid with the SWP file in the
// test's working directory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/formats.h"
#include "levelkit/levelkit.h"

// A file name of the running test's own: CTest runs the cases of one executable at the same
// time in one working directory.
inline std::string TestFileName(const std::string& suffix) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(test->test_suite_name()) + "." + test->name() + suffix;
}

// Loads the builder's directory into pid and opens its texels as an SWP file of the test's own.
inline void InstallTextures(const PidBuilder& textures) {
  std::vector<uint8_t> directory = textures.PidBytes();
  ASSERT_TRUE(pid.LoadFromMemory(directory.data(), directory.size())) << pid.loadError;
  const std::string swpName = TestFileName(".swp");
  ASSERT_TRUE(WriteFileBytes(swpName, textures.swp));
  ASSERT_TRUE(pid.OpenSwp(swpName.c_str()));
}

// A 256-entry palette whose entry i is (i, 255 - i, i / 2).
inline std::vector<PaletteEntry> RampPalette() {
  std::vector<PaletteEntry> entries;
  for (int i = 0; i < 256; ++i) {
    entries.push_back(Colour(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                             static_cast<uint8_t>(i / 2)));
  }
  return entries;
}

// A width x height texture of one palette index, 8 bits per texel, in palette 0.
inline TextureSpec PlainSpec(int32_t width, int32_t height, uint32_t transparent = 0) {
  TextureSpec layout;
  layout.width = width;
  layout.height = height;
  layout.transparent = transparent;
  layout.palette = 0;
  return layout;
}

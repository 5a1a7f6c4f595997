/*
 * Checks how a PID texture directory is loaded, how a texture is found by its key and how its
 * texels are decoded from the SWP file beside it. A test fills the builder, then loads the result
 * from memory with Load() or through real files with LoadFiles(). ReadTexelIndices() is tested
 * after LoadFiles(), as the texels come from the opened SWP file and not from the directory.
 * Several tests load twice into one PidFile to show that nothing of the earlier contents remains.
 */
#include <gtest/gtest.h>

#include "formats/formats.h"
#include "levelkit/levelkit.h"

namespace {

// Steps of 7 make neighbouring texels differ, so a shifted row or column shows up. A modulo of 64
// keeps the values within the six index bits of a 16-bit texel: 63 at k = 9 is followed by 6.
std::vector<uint8_t> Pattern(int width, int height, int modulo) {
  std::vector<uint8_t> indices(static_cast<size_t>(width) * height);
  for (size_t k = 0; k < indices.size(); ++k) indices[k] = static_cast<uint8_t>(k * 7 % modulo);
  return indices;
}

TextureSpec Sized(int32_t width, int32_t height, uint32_t key) {
  TextureSpec layout;
  layout.width = width;
  layout.height = height;
  layout.key = key;
  return layout;
}

class PidTest : public ::testing::Test {
 protected:
  PidFile directory;
  PidBuilder builder;

  // The buffer ends with this function, while the tests go on to read the records and palettes.
  bool Load() {
    std::vector<uint8_t> bytes = builder.PidBytes();
    return directory.LoadFromMemory(bytes.data(), bytes.size());
  }
  // Loads through the files, with the SWP file open. Tests run side by side in one folder, so
  // the files are named after the test.
  void LoadFiles() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_TRUE(builder.Save(name + "-130.pid", name + "-130.swp"));
    ASSERT_TRUE(directory.Load((name + "-130.pid").c_str())) << directory.loadError;
    // This has to follow Load(), which closes an SWP file that was open before.
    ASSERT_TRUE(directory.OpenSwp((name + "-130.swp").c_str()));
  }
};

TEST_F(PidTest, VersionOtherThan304IsRefused) {
  std::vector<uint8_t> bytes = builder.PidBytes();
  ASSERT_TRUE(directory.LoadFromMemory(bytes.data(), bytes.size()));
  // The version is the first field. The good load above makes the empty palettes below meaningful:
  // a refused file must also drop what was loaded earlier.
  PatchU32(bytes, 0, 305);
  EXPECT_FALSE(directory.LoadFromMemory(bytes.data(), bytes.size()));
  EXPECT_EQ(directory.loadError, "version 305 is not 304");
  EXPECT_TRUE(directory.palettes.empty());
  EXPECT_FALSE(directory.Load("no-such-level-130.pid"));
}

TEST_F(PidTest, ThreePalettesGiveFourWithTheBuiltInLast) {
  builder.AddPalette({Colour(1, 2, 3)});
  // An empty palette keeps its place, so index 2 still means the third one added.
  builder.AddPalette({});
  builder.AddPalette({Colour(9, 8, 7), Colour(6, 5, 4)});
  TextureSpec layout;
  // -1 selects the built-in palette, which follows the three from the file at index 3. Index 4 is
  // past the end and must give a null pointer.
  layout.palette = -1;
  builder.AddTexture(layout, {});
  layout.palette = 2;
  builder.AddTexture(layout, {});
  layout.palette = 4;
  builder.AddTexture(layout, {});
  ASSERT_TRUE(Load());
  ASSERT_EQ(directory.palettes.size(), 4u);
  EXPECT_EQ(directory.palettes[1].size(), 0u);
  ASSERT_EQ(directory.palettes[2].size(), 2u);
  EXPECT_EQ(directory.palettes[2][1].red, 6);
  EXPECT_EQ(directory.palettes[2][1].blue, 4);

  const std::vector<PaletteEntry>* builtIn = directory.PaletteOf(directory.records[0]);
  ASSERT_EQ(builtIn, &directory.palettes[3]);
  ASSERT_EQ(builtIn->size(), 256u);
  for (const PaletteEntry& entry : *builtIn) {
    EXPECT_EQ(entry.red, 0);
    EXPECT_EQ(entry.green, 255);
    EXPECT_EQ(entry.blue, 210);
  }
  EXPECT_EQ(directory.PaletteOf(directory.records[1]), &directory.palettes[2]);
  EXPECT_EQ(directory.PaletteOf(directory.records[2]), nullptr);
}

TEST_F(PidTest, FindTextureChoosesTheSizeLevel) {
  // The 3 counts the reduced levels that follow the full-size record: 128, 64 and 32 on the longer
  // side.
  int wideRecord = builder.AddTextureWithLevels(Sized(256, 128, 0x1111), Pattern(256, 128, 256), 3);
  int squareRecord = builder.AddTexture(Sized(256, 256, 0x2222), Pattern(256, 256, 256));
  int smallRecord = builder.AddTexture(Sized(64, 64, 0x3333), {});
  ASSERT_TRUE(Load());

  ASSERT_EQ(directory.records[wideRecord + 2].level, 64u);
  EXPECT_EQ(directory.FindTexture(0x1111), wideRecord + 2);  // 256 x 128 halved twice: 64 x 32
  // No reduced record follows this one, so the full-size record is the answer although it is
  // larger than 64.
  EXPECT_EQ(directory.FindTexture(0x2222), squareRecord);
  EXPECT_EQ(directory.FindTexture(0x3333), smallRecord);
  EXPECT_EQ(directory.FindTexture(0x4444), -1);
  // The limit is read at each search, so changing it needs no new load: 128 picks the record
  // halved once, 256 the full-size one.
  directory.maxTextureSize = 128;
  EXPECT_EQ(directory.FindTexture(0x1111), wideRecord + 1);
  directory.maxTextureSize = 256;
  EXPECT_EQ(directory.FindTexture(0x1111), wideRecord);
}

TEST_F(PidTest, LevelScanStopsAtTheEndOfTheRecords) {
  // The reduced level that would match (64) is missing; the records end after 256 and 128.
  int full = builder.AddTextureWithLevels(Sized(512, 512, 0x5555), {}, 2);
  ASSERT_TRUE(Load());
  // One full-size record and two reduced ones; the search for 64 must not read past the third.
  EXPECT_EQ(directory.records.size(), 3u);
  EXPECT_EQ(directory.FindTexture(0x5555), full);
}

TEST_F(PidTest, TheLaterOfTwoFullSizeRecordsWithOneKeyIsFound) {
  TextureSpec layout = Sized(8, 8, 0x77);
  builder.AddTexture(layout, {});
  builder.AddTexture(layout, {});
  layout.level = 4;  // a reduced level does not replace the full-size record
  builder.AddTexture(layout, {});
  ASSERT_TRUE(Load());
  // Records 0 and 1 are both full size and share the key; the second one wins.
  EXPECT_EQ(directory.FindTexture(0x77), 1);
}

TEST(TexelIndex16, TopSixBitsAreThePaletteIndex) {
  EXPECT_EQ(TexelIndex16(0xFC00), 63);
  EXPECT_EQ(TexelIndex16(0xFFFF), 63);
  EXPECT_EQ(TexelIndex16(0x03FF), 0);
  // The low ten bits, 0x2A5 here, must not affect the result: shifting them out leaves 33.
  EXPECT_EQ(TexelIndex16(33 << 10 | 0x2A5), 33);
}

TEST_F(PidTest, TexelIndicesOf8And16BitTexturesWithWidePitches) {
  std::vector<uint8_t> eight = Pattern(32, 4, 256);
  std::vector<uint8_t> sixteen = Pattern(5, 3, 64);
  TextureSpec layout;
  layout.width = 32;
  layout.height = 4;
  layout.rowPitch = 40;  // 8 bytes skipped after every row
  builder.AddTexture(layout, eight);
  layout.width = 5;
  layout.height = 3;
  layout.bitsPerTexel = 16;
  // Five texels of two bytes take 10 bytes, so 4 are skipped after a row.
  layout.rowPitch = 14;
  // Sets the ten bits below the index in the stored texels, to show that decoding ignores them.
  layout.lowBits = 0x3FF;
  builder.AddTexture(layout, sixteen);
  layout.bitsPerTexel = 24;
  builder.AddTexture(layout, {});
  // Two pitches and a last row of 15 bytes make 43. A record whose texels mostly lie outside the
  // SWP file is refused, and this one has to be accepted to show that 24-bit texels decode to
  // index 0.
  builder.swp.resize(builder.swp.size() + 14 * 2 + 5 * 3);  // what 24-bit texels would take
  LoadFiles();

  std::vector<uint8_t> indices;
  ASSERT_TRUE(directory.ReadTexelIndices(0, indices));
  EXPECT_EQ(indices, eight);
  ASSERT_TRUE(directory.ReadTexelIndices(1, indices));
  EXPECT_EQ(indices, sixteen);
  ASSERT_TRUE(directory.ReadTexelIndices(2, indices));
  EXPECT_EQ(indices, std::vector<uint8_t>(15, 0));
}

TEST_F(PidTest, TexelRowsPastTheEndOfTheSwpFileAreZero) {
  TextureSpec layout;
  layout.width = 4;
  layout.height = 3;
  builder.AddTexture(layout, std::vector<uint8_t>(12, 9));
  // Row 0 takes bytes 0 to 3 and row 1 has just bytes 4 and 5. Half of the 12 texels are present,
  // and the record is still decoded, with zeros for the rest.
  builder.swp.resize(6);  // the second row stops after two texels
  layout.width = kMaxTextureSide + 1;
  builder.AddTexture(layout, {});
  layout.width = -1;
  builder.AddTexture(layout, {});
  LoadFiles();
  std::vector<uint8_t> indices;
  ASSERT_TRUE(directory.ReadTexelIndices(0, indices));
  EXPECT_EQ(indices, std::vector<uint8_t>({9, 9, 9, 9, 9, 9, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(directory.ReadTexelIndices(1, indices));
  EXPECT_FALSE(directory.ReadTexelIndices(2, indices));
  // Three records were added, so 3 is the first index past the end.
  EXPECT_FALSE(directory.ReadTexelIndices(3, indices));
  EXPECT_FALSE(directory.ReadTexelIndices(-1, indices));
}

// A PID of a few kilobytes whose records of every depth claim 4096 x 4096 texels, and an SWP
// file of one: not one of them is decoded, and nothing is allocated for them. A record of another
// depth that the file holds decodes to index 0 (its texels are not read).
TEST_F(PidTest, RecordsOfEveryDepthAreBoundedByTheTexelsTheSwpFileHolds) {
  builder.swp.assign(1024, 5);
  const uint32_t depths[] = {0, 1, 4, 8, 16, 24, 32, 64, 0xFFFFFFFF};
  TextureRecord record;  // its texels at offset 0
  record.width = record.height = kMaxTextureSide;
  // The pitch alone claims 16384 x 4096 bytes, 64 MiB, against the 1024 that the SWP file holds.
  record.rowPitch = kMaxTextureSide * 4;
  record.palette = -1;
  for (int copy = 0; copy < 20; ++copy) {
    for (uint32_t depth : depths) {
      record.bitsPerTexel = depth;
      // Added directly, not through AddTexture(), so the SWP file stays at 1024 bytes and the
      // offsets stay 0.
      builder.records.push_back(record);
    }
  }
  const int held = static_cast<int>(builder.records.size());
  record.width = 8;
  record.height = 4;
  record.rowPitch = 32;
  record.bitsPerTexel = 32;  // 8 x 4 x 4 bytes: within the 1024
  builder.records.push_back(record);
  LoadFiles();
  ASSERT_LT(builder.PidBytes().size(), 12u << 10);

  for (int i = 0; i < held; ++i) {
    SCOPED_TRACE(directory.records[i].bitsPerTexel);
    EXPECT_FALSE(MostlyWithinSwp(directory.records[i], 1024));
    std::vector<uint8_t> indices;
    EXPECT_FALSE(directory.ReadTexelIndices(i, indices));
    // A fresh vector is used for each record and its capacity is checked, because a vector that
    // grew and was then cleared would still have size 0.
    EXPECT_EQ(indices.capacity(), 0u);
  }
  std::vector<uint8_t> indices;
  ASSERT_TRUE(directory.ReadTexelIndices(held, indices));
  // The SWP file is filled with 5, so zeros show that the texels were not read.
  EXPECT_EQ(indices, std::vector<uint8_t>(32, 0));
}

TEST_F(PidTest, LoadReplacesTheContentsAndClearClosesTheSwpFile) {
  TextureSpec layout;
  layout.key = 1;
  builder.AddTexture(layout, {});
  LoadFiles();
  EXPECT_NE(directory.swp, nullptr);
  PidBuilder other;
  ASSERT_TRUE(other.Save("other-130.pid", "other-130.swp"));
  ASSERT_TRUE(directory.Load("other-130.pid"));
  EXPECT_EQ(directory.swp, nullptr);
  EXPECT_TRUE(directory.records.empty());
  EXPECT_EQ(directory.FindTexture(1), -1);
  // The other directory has no palettes of its own, which leaves the built-in one.
  EXPECT_EQ(directory.palettes.size(), 1u);
}

// Every way the bytes can run short or a count can claim too much: a failed load, no crash,
// nothing kept.
TEST_F(PidTest, TruncatedFilesAndOverlongCountsFail) {
  builder.AddPalette({Colour(1, 2, 3), Colour(4, 5, 6)});
  TextureSpec layout;
  layout.key = 3;
  builder.AddTexture(layout, {});
  builder.AddTexture(layout, {});
  std::vector<uint8_t> good = builder.PidBytes();
  // Loaded once in full, so the first failure below also has contents to discard.
  ASSERT_TRUE(directory.LoadFromMemory(good.data(), good.size()));
  // Each shorter length must fail, down to 0 and up to a single byte missing at the end.
  for (size_t length = 0; length < good.size(); ++length) {
    EXPECT_FALSE(directory.LoadFromMemory(good.data(), length)) << "length " << length;
    EXPECT_TRUE(directory.records.empty() && directory.palettes.empty()) << "length " << length;
  }

  // Each case overwrites one 32-bit field at a byte offset. The count of 3 is one more than the
  // records present, and the palette size of 50 exceeds the two colours stored; the huge values
  // test that size calculations do not wrap round.
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
  } cases[] = {
      {"record count", 12, 3},
      {"huge record count", 12, 0xFFFFFFFF},
      {"record offset", 8, static_cast<uint32_t>(good.size()) + 4},
      {"palette count", 20, static_cast<uint32_t>((good.size() - 32) / 16 + 1)},
      {"huge palette count", 20, 0x7FFFFFFF},
      {"palette size", 36, 50},
      {"huge palette size", 36, 0x40000000},
  };
  for (const Case& c : cases) {
    // A new copy for each case keeps the damage to one field at a time.
    std::vector<uint8_t> bad = good;
    PatchU32(bad, c.offset, c.value);
    EXPECT_FALSE(directory.LoadFromMemory(bad.data(), bad.size())) << c.what;
    EXPECT_TRUE(directory.records.empty() && directory.palettes.empty()) << c.what;
    // The key index must be emptied too, or a search could return the number of a record that is
    // gone.
    EXPECT_TRUE(directory.keyIndex.empty()) << c.what;
  }
}

}  // namespace

// Texture decoding: indices, row pitch, palettes, refusals, colour spreading and the counters.
#include <gtest/gtest.h>

#include <array>

#include "core/core.h"
#include "geometry/geometry.h"
#include "render/texels.h"
#include "texture_fixture.h"
#include "ui/ui.h"

namespace {

using Rgba = std::array<uint8_t, 4>;

class TexelsTest : public ::testing::Test {
 protected:
  PidBuilder textures;

  void SetUp() override {
    pid.Clear();
    ResetCounters();
  }
  void TearDown() override { pid.Clear(); }

  // Decodes record after installing the textures; fails the test when it is refused.
  void Decode(int record) {
    InstallTextures(textures);
    ASSERT_TRUE(GetTexels(record, width, height, rgba));
  }
  Rgba At(int x, int y) const {
    const uint8_t* texel = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    return {texel[0], texel[1], texel[2], texel[3]};
  }

  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// Entry i of RampPalette, opaque.
Rgba Ramp(int i) {
  return {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2), 255};
}

TEST_F(TexelsTest, SixteenBitTexelsUseTheirTopSixBitsAsTheIndex) {
  textures.AddPalette(RampPalette());
  TextureSpec layout = PlainSpec(3, 1);
  layout.bitsPerTexel = 16;
  layout.lowBits = 0x3FF;  // every low bit set: must not change the index
  int record = textures.AddTexture(layout, {33, 63, 0});
  Decode(record);
  EXPECT_EQ(At(0, 0), Ramp(33));
  EXPECT_EQ(At(1, 0), Ramp(63));
  EXPECT_EQ(At(2, 0), Ramp(0));
}

TEST_F(TexelsTest, RowPitchSkipsThePaddingAfterEveryRow) {
  textures.AddPalette(RampPalette());
  TextureSpec layout = PlainSpec(32, 3);
  layout.rowPitch = 40;  // 8 bytes of padding (0xEE) after each row
  std::vector<uint8_t> indices;
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 32; ++x) indices.push_back(static_cast<uint8_t>(10 * y + x % 7 + 1));
  }
  Decode(textures.AddTexture(layout, indices));
  ASSERT_EQ(width, 32);
  ASSERT_EQ(height, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 32; ++x) EXPECT_EQ(At(x, y), Ramp(10 * y + x % 7 + 1)) << x << "," << y;
  }
}

TEST_F(TexelsTest, BuiltInPaletteColoursEveryIndexAlike) {
  TextureSpec layout = PlainSpec(2, 1);
  layout.palette = -1;
  Decode(textures.AddTexture(layout, {0, 200}));
  EXPECT_EQ(At(0, 0), (Rgba{0, 255, 210, 255}));
  EXPECT_EQ(At(1, 0), (Rgba{0, 255, 210, 255}));
}

TEST_F(TexelsTest, IndexBeyondThePaletteReadsAsIndexZero) {
  textures.AddPalette({Colour(1, 2, 3), Colour(4, 5, 6), Colour(7, 8, 9), Colour(10, 11, 12)});
  Decode(textures.AddTexture(PlainSpec(3, 1), {2, 4, 255}));
  EXPECT_EQ(At(0, 0), (Rgba{7, 8, 9, 255}));
  EXPECT_EQ(At(1, 0), (Rgba{1, 2, 3, 255}));
  EXPECT_EQ(At(2, 0), (Rgba{1, 2, 3, 255}));

  // In a transparent texture such a texel is transparent, as index 0 is.
  textures = PidBuilder();
  textures.AddPalette({Colour(1, 2, 3), Colour(4, 5, 6)});
  Decode(textures.AddTexture(PlainSpec(2, 1, 1), {1, 9}));
  EXPECT_EQ(At(0, 0), (Rgba{4, 5, 6, 255}));
  EXPECT_EQ(At(1, 0)[3], 0);
}

TEST_F(TexelsTest, RowsPastTheEndOfTheSwpFileGiveIndexZero) {
  textures.AddPalette(RampPalette());
  int record = textures.AddTexture(PlainSpec(4, 4), std::vector<uint8_t>(16, 9));
  textures.swp.resize(10);  // the first two rows whole, two texels of the third
  Decode(record);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(At(x, 1), Ramp(9));
  EXPECT_EQ(At(1, 2), Ramp(9));
  EXPECT_EQ(At(2, 2), Ramp(0));
  EXPECT_EQ(At(3, 3), Ramp(0));
}

TEST_F(TexelsTest, RecordsThatCannotBeTexturesAreRefused) {
  textures.AddPalette(RampPalette());
  struct Case {
    const char* what;
    int32_t width, height, palette;
  };
  const Case cases[] = {
      {"zero width", 0, 8, 0},         {"zero height", 8, 0, 0},
      {"negative width", -8, 8, 0},    {"absurd height", 8, kMaxTextureSide + 1, 0},
      {"absurd width", 1 << 30, 1, 0}, {"missing palette", 8, 8, 5},
      {"negative palette", 8, 8, -2},
  };
  for (const Case& c : cases) {
    TextureSpec layout = PlainSpec(1, 1);
    layout.palette = c.palette;
    textures.AddTexture(layout, {1});
    textures.records.back().width = c.width;
    textures.records.back().height = c.height;
  }
  InstallTextures(textures);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_FALSE(GetTexels(static_cast<int>(i), width, height, rgba)) << cases[i].what;
  }
  EXPECT_FALSE(GetTexels(-1, width, height, rgba));
  EXPECT_FALSE(GetTexels(static_cast<int>(std::size(cases)), width, height, rgba));
}

TEST_F(TexelsTest, NoSwpFileRefusesTheTexture) {
  textures.AddPalette(RampPalette());
  textures.AddTexture(PlainSpec(2, 2), {1, 1, 1, 1});
  std::vector<uint8_t> directory = textures.PidBytes();
  ASSERT_TRUE(pid.LoadFromMemory(directory.data(), directory.size()));
  EXPECT_FALSE(GetTexels(0, width, height, rgba));
}

TEST_F(TexelsTest, TransparentTexelsTakeTheColourOfTheirQuarterSizeBlock) {
  // 8 x 8, the only opaque texel at column 5, row 6, colour (10, 20, 30).
  std::vector<PaletteEntry> palette(2, Colour(99, 99, 99));
  palette[1] = Colour(10, 20, 30);
  textures.AddPalette(palette);
  std::vector<uint8_t> indices(64, 0);
  indices[6 * 8 + 5] = 1;
  Decode(textures.AddTexture(PlainSpec(8, 8, 1), indices));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      Rgba expected = x >= 4 && y >= 4 ? Rgba{10, 20, 30, 0} : Rgba{128, 128, 128, 0};
      if (x == 5 && y == 6) expected = {10, 20, 30, 255};
      EXPECT_EQ(At(x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(TexelsTest, SpreadingRecursesThroughTheSmallerLevels) {
  // 16 x 16 with one opaque texel: the 4 x 4 level is filled from the 1 x 1 one, so every
  // transparent texel gets that colour.
  textures.AddPalette({Colour(0, 0, 0), Colour(200, 100, 50)});
  std::vector<uint8_t> indices(256, 0);
  indices[0] = 1;
  Decode(textures.AddTexture(PlainSpec(16, 16, 1), indices));
  EXPECT_EQ(At(15, 15), (Rgba{200, 100, 50, 0}));
  EXPECT_EQ(At(7, 12), (Rgba{200, 100, 50, 0}));
  EXPECT_EQ(At(0, 0), (Rgba{200, 100, 50, 255}));
}

TEST_F(TexelsTest, LastOpaqueTexelOfABlockWinsAndOddSidesUseTheLastBlock) {
  // 7 x 4: columns 4 to 6 fall into the one block of the 1 x 1 level.
  textures.AddPalette({Colour(0, 0, 0), Colour(1, 1, 1), Colour(2, 2, 2)});
  std::vector<uint8_t> indices(28, 0);
  indices[0] = 1;
  indices[3 * 7 + 6] = 2;  // later in scan order
  Decode(textures.AddTexture(PlainSpec(7, 4, 1), indices));
  EXPECT_EQ(At(1, 0), (Rgba{2, 2, 2, 0}));
  EXPECT_EQ(At(5, 2), (Rgba{2, 2, 2, 0}));
}

TEST_F(TexelsTest, SmallTransparentTexturesAreNotSpread) {
  textures.AddPalette({Colour(5, 6, 7), Colour(50, 60, 70)});
  Decode(textures.AddTexture(PlainSpec(3, 3, 1), {1, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(At(1, 0), (Rgba{5, 6, 7, 0}));
  EXPECT_EQ(At(2, 2), (Rgba{50, 60, 70, 255}));
}

TEST_F(TexelsTest, OpaqueTexturesKeepIndexZeroOpaque) {
  textures.AddPalette({Colour(5, 6, 7)});
  Decode(textures.AddTexture(PlainSpec(8, 8), std::vector<uint8_t>(64, 0)));
  EXPECT_EQ(At(3, 3), (Rgba{5, 6, 7, 255}));
}

// What the SWP file does not hold costs no memory: a texture of which less than half the texels
// lie within it is refused (also one that starts past its end), one that is mostly there keeps
// index 0 for the rest; one log line per record.
TEST_F(TexelsTest, TexturesPastTheEndOfTheSwpFile) {
  textures.AddPalette(RampPalette());
  textures.AddTexture(PlainSpec(4, 2), {1, 2, 3, 4, 5, 6, 7, 8});  // the whole 8-byte file
  auto claim = [&](uint32_t offset, int32_t width, int32_t height, uint32_t pitch) {
    TextureRecord record = textures.records[0];
    record.swpOffset = offset;
    record.width = width;
    record.height = height;
    record.rowPitch = pitch;
    textures.records.push_back(record);
  };
  claim(0, 4, 4, 4);                              // 1: half there, rows 2 and 3 missing
  claim(4, 4, 3, 4);                              // 2: a third there
  claim(8, kMaxTextureSide, kMaxTextureSide, 0);  // 3: starts at the end
  claim(0x80000000u, 4, 4, 4);                    // 4: far beyond
  claim(7, kMaxTextureSide, kMaxTextureSide, kMaxTextureSide);  // 5: one texel there
  claim(0, 16, 16, 0);                            // 6: every row reads the file: half of each
  claim(0, kMaxTextureSide, kMaxTextureSide, 0);  // 7: 8 texels of every row
  const std::string logName = TestFileName(".log");
  ASSERT_TRUE(OpenLogFile(logName.c_str()));
  InstallTextures(textures);
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(GetTexels(1, width, height, rgba));
    EXPECT_EQ(At(3, 1), Ramp(8));
    EXPECT_EQ(At(0, 2), Ramp(0));
    EXPECT_EQ(At(3, 3), Ramp(0));
    for (int refused : {2, 3, 4, 5, 7}) EXPECT_FALSE(GetTexels(refused, width, height, rgba));
  }
  ASSERT_TRUE(GetTexels(6, width, height, rgba));
  EXPECT_EQ(At(7, 15), Ramp(8));
  EXPECT_EQ(At(8, 15), Ramp(0));
  EXPECT_TRUE(GetTexels(0, width, height, rgba));
  CloseLogFile();
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFileBytes(logName, bytes));
  const std::string log(bytes.begin(), bytes.end());
  EXPECT_EQ(log,
            "\nWARNING: texture record 1 runs past the end of the SWP file: its 4 x 4 texels need "
            "16 bytes, the file holds 8; the missing texels are 0"
            "\nWARNING: texture record 2 is not used: only 4 of its 4 x 3 texels lie within the "
            "SWP file (8 bytes), less than half"
            "\nWARNING: texture record 3 is not used: its 4096 x 4096 texels start at byte 8, past "
            "the end of the SWP file (8 bytes)"
            "\nWARNING: texture record 4 is not used: its 4 x 4 texels start at byte 2147483648, "
            "past the end of the SWP file (8 bytes)"
            "\nWARNING: texture record 5 is not used: only 1 of its 4096 x 4096 texels lie within "
            "the SWP file (8 bytes), less than half"
            "\nWARNING: texture record 7 is not used: only 32768 of its 4096 x 4096 texels lie "
            "within the SWP file (8 bytes), less than half"
            "\nWARNING: texture record 6 runs past the end of the SWP file: its 16 x 16 texels "
            "need 16 bytes, the file holds 8; the missing texels are 0");
}

// Directories that claim huge textures over a tiny SWP file decode to nothing at all, however
// many records they hold: the memory of the viewer and the time of the inspector stay those of
// the file, not of what it claims.
TEST_F(TexelsTest, HugeClaimsOverATinySwpFileDecodeToNothing) {
  struct Fixture {
    const char* what;
    int records;
    uint32_t firstOffset, offsetStep, pitch;
  };
  const Fixture fixtures[] = {
      {"64 records starting inside the file", 64, 0, 1, kMaxTextureSide},
      {"30 records at offset 32", 30, 32, 0, kMaxTextureSide},
      {"900 records of row pitch 0", 900, 0, 0, 0},
  };
  for (const Fixture& fixture : fixtures) {
    SCOPED_TRACE(fixture.what);
    textures = PidBuilder();
    textures.AddPalette(RampPalette());
    textures.AddTexture(PlainSpec(8, 8), std::vector<uint8_t>(64, 5));  // the whole 64-byte file
    textures.records.clear();
    for (int i = 0; i < fixture.records; ++i) {
      TextureRecord record;
      record.swpOffset = fixture.firstOffset + fixture.offsetStep * static_cast<uint32_t>(i);
      record.width = record.height = kMaxTextureSide;
      record.rowPitch = fixture.pitch;
      record.bitsPerTexel = i % 2 ? 16 : 8;
      record.key = static_cast<uint32_t>(i + 1);
      textures.records.push_back(record);
    }
    ASSERT_EQ(textures.swp.size(), 64u);
    InstallTextures(textures);
    size_t decodedBytes = 0;
    for (int i = 0; i < fixture.records; ++i) {
      if (GetTexels(i, width, height, rgba)) decodedBytes += rgba.size();
    }
    EXPECT_EQ(decodedBytes, 0u);
    EXPECT_EQ(pid.swpReported.size(), static_cast<size_t>(fixture.records));
  }
}

TEST(IsPowerOfTwoTest, OneBitOfTheMagnitude) {
  for (int32_t v : {1, 2, 256, -64, 1 << 30}) EXPECT_TRUE(IsPowerOfTwo(v)) << v;
  for (int32_t v : {0, 3, 96, -3, INT32_MIN}) EXPECT_FALSE(IsPowerOfTwo(v)) << v;
}

TEST(SetTexelsTest, CountsTexturesWithASideOf256ApartFromOthers) {
  ResetCounters();
  TextureEntry entry;
  SetTexels(entry, 256, 64, std::vector<uint8_t>(256 * 64 * 4));
  SetTexels(entry, 64, 256, std::vector<uint8_t>(64 * 256 * 4));
  SetTexels(entry, 128, 128, std::vector<uint8_t>(128 * 128 * 4, 7));
  EXPECT_EQ(gTex256.value, 2);
  EXPECT_EQ(gTexOther.value, 1);
  EXPECT_EQ(entry.width, 128);
  EXPECT_EQ(entry.height, 128);
  EXPECT_EQ(entry.texels.size(), 128u * 128 * 4);
}

}  // namespace

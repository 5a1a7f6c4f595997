/*
 * Checks the keys by which texture records are found: a CRC-32 over the normalised name and
 * suffix, followed by the bits of a float factor. The later tests run MatchTexture, which tries
 * the exact keys for suffix A and then B, and after them a fixed series of other factors. Their
 * records are added before Map, because Map installs the archive.
 */
#include "scene/level_fixture.h"

TEST(TextureKey, IsTheStandardCrc32) {
  const char* check = "123456789";
  EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
  // tex/wall followed by 00 00 80 3F (the float 1.0), as an independent CRC-32 gives it.
  EXPECT_EQ(TextureKey(0x3F800000, "Tex\\Wall", ""), 0xE089F143u);
  EXPECT_EQ(FloatBits(1.0f), 0x3F800000u);
}

TEST(TextureKey, CaseAndSlashDirectionDoNotMatter) {
  uint32_t key = TextureKey(FloatBits(0.5f), "tex/wall", "_b");
  EXPECT_EQ(TextureKey(FloatBits(0.5f), "TEX\\WALL", "_B"), key);
  // Name and suffix are joined before hashing, so where the split falls makes no difference.
  EXPECT_EQ(TextureKey(FloatBits(0.5f), "Tex/", "Wall_b"), key);
  EXPECT_NE(TextureKey(FloatBits(0.9f), "tex/wall", "_b"), key);
}

TEST(TextureKey, NameAndSuffixAreCutTo511Characters) {
  std::string name(600, 'a');
  EXPECT_EQ(TextureKey(7, name, "suffix"), TextureKey(7, std::string(511, 'a'), ""));
  // The limit holds for the joined text: 500 characters leave room for 11 of the suffix's 15, b to
  // l.
  EXPECT_EQ(TextureKey(7, std::string(500, 'a'), "bcdefghijklmnop"),
            TextureKey(7, std::string(500, 'a') + "bcdefghijkl", ""));
}

class TextureMatchTest : public LevelTest {
 protected:
  MaterialMapping mapping;

  void Map(const std::string& name, const std::string& suffixA, const std::string& suffixB) {
    MaterialSpec layout = level->Material(name, suffixA, suffixB);
    mapping.nameSymbol = layout.nameSymbol;
    mapping.suffixASymbol = layout.suffixASymbol;
    mapping.suffixBSymbol = layout.suffixBSymbol;
    InstallArchive();
  }
};

// Exact keys take the found record's flag: the opposite of what the fallback steps would say.
TEST_F(TextureMatchTest, ExactKeyWithSuffixATakesTheRecordsFlag) {
  int record = AddTexture(KeyOf(0.75f, "Tex\\Wall", "_a"), 1);
  AddTexture(KeyOf(0.75f, "Tex\\Wall", "_b"), 0);
  Map("Tex\\Wall", "_a", "_b");
  TextureMatch match = MatchTexture(mapping, 0.75f);
  EXPECT_EQ(match.recordIndex, record);
  EXPECT_TRUE(match.transparent);
}

// The exact key of suffix B comes before the fallbacks of suffix A, so the 1.0 record loses.
TEST_F(TextureMatchTest, ExactKeyWithSuffixBTakesTheRecordsFlag) {
  AddTexture(KeyOf(1.0f, "Tex\\Wall", "_a"), 1);  // a fallback of A, tried only later
  int record = AddTexture(KeyOf(0.75f, "Tex\\Wall", "_b"), 0);
  Map("Tex\\Wall", "_a", "_b");
  TextureMatch match = MatchTexture(mapping, 0.75f);
  EXPECT_EQ(match.recordIndex, record);
  EXPECT_FALSE(match.transparent);
}

TEST_F(TextureMatchTest, FallbackWithSuffixAIsOpaqueWhateverTheRecordSays) {
  int record = AddTexture(KeyOf(0.9f, "Tex\\Wall", "_a"), 1);
  Map("Tex\\Wall", "_a", "_b");
  TextureMatch match = MatchTexture(mapping, 0.75f);
  EXPECT_EQ(match.recordIndex, record);
  EXPECT_FALSE(match.transparent);
}

TEST_F(TextureMatchTest, FallbackWithSuffixBIsTransparent) {
  int record = AddTexture(KeyOf(0.9f, "Tex\\Wall", "_b"), 0);
  Map("Tex\\Wall", "_a", "_b");
  TextureMatch match = MatchTexture(mapping, 0.75f);
  EXPECT_EQ(match.recordIndex, record);
  EXPECT_TRUE(match.transparent);
}

TEST_F(TextureMatchTest, FallbackFactorsAreTriedInOrder) {
  AddTexture(KeyOf(0.5f, "rock", ""));
  int first = AddTexture(KeyOf(1.2f, "rock", ""));
  AddTexture(KeyOf(0.1f, "rock", ""));
  Map("rock", "", "");
  EXPECT_EQ(FindTextureKey("rock", ""), KeyOf(1.2f, "rock", ""));
  // 1.2 wins for a requested 0.3, although 0.5 and 0.1 are closer and 0.5 was added first: the
  // order of the factors decides.
  EXPECT_EQ(MatchTexture(mapping, 0.3f).recordIndex, first);
  // Nothing held: the key of the last factor, which FindTexture does not find.
  EXPECT_EQ(FindTextureKey("sand", ""), KeyOf(0.1f, "sand", ""));
}

// The record at 1.0 would be a fallback for 0.5, but with an empty name that step is skipped.
TEST_F(TextureMatchTest, EmptyNameIsMatchedOnlyByTheExactKeys) {
  AddTexture(KeyOf(1.0f, "", "_a"));
  Map("", "_a", "");
  EXPECT_EQ(MatchTexture(mapping, 0.5f).recordIndex, -1);  // fallbacks need a name
  EXPECT_EQ(MatchTexture(mapping, 1.0f).recordIndex, 0);
}

// The unknown symbol reads as an empty name, so here too the exact step finds the key for 1.0 and
// 0.5 finds nothing.
TEST_F(TextureMatchTest, MissingSymbolsCountAsEmptyTexts) {
  AddTexture(KeyOf(1.0f, "", ""));
  InstallArchive();
  MaterialMapping unknown;
  unknown.nameSymbol = 0x7777;
  EXPECT_EQ(MatchTexture(unknown, 1.0f).recordIndex, 0);
  EXPECT_EQ(MatchTexture(unknown, 0.5f).recordIndex, -1);
}

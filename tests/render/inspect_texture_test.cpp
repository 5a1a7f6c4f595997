// veldview-inspect texture, run as users run it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "render/texels.h"
#include "test_files.h"
#include "texture_fixture.h"

#ifdef VV_READ_PNG_WITH_QT
#include <QImage>
#endif

namespace {

// Runs veldview-inspect texture in a folder of the test's own (CTest runs the cases at the same
// time); its standard error goes to err.txt there.
int RunInspect(const std::string& commandAndArgs) {
  std::string command = "cd '" + TestFileName("") +
                        "' && " VV_BINARY_DIR "/tools/inspect/veldview-inspect " + commandAndArgs +
                        " 2>err.txt";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Inspect(const std::string& args) {
  return RunInspect("texture " + args);
}

std::string ReadText(const std::string& path) {
  std::vector<uint8_t> bytes;
  ReadFileBytes(path, bytes);
  return std::string(bytes.begin(), bytes.end());
}

class InspectTextureTest : public ::testing::Test {
 protected:
  // In the test's folder, level-130.swp and level-130.pid: record 0 the transparent 8 x 8
  // texture of the spreading case, record 1 an opaque 3 x 2 one.
  void SetUp() override {
    std::filesystem::create_directories(TestFileName(""));
    PidBuilder textures;
    std::vector<PaletteEntry> palette(2, Colour(99, 99, 99));
    palette[1] = Colour(10, 20, 30);
    textures.AddPalette(palette);
    std::vector<uint8_t> indices(64, 0);
    indices[6 * 8 + 5] = 1;
    textures.AddTexture(PlainSpec(8, 8, 1), indices);
    textures.AddTexture(PlainSpec(3, 2), {1, 0, 1, 0, 1, 0});
    ASSERT_TRUE(textures.Save(In("level-130.pid"), In("level-130.swp")));
  }
  void TearDown() override { pid.Clear(); }

  static std::string In(const std::string& file) { return TestFileName("/" + file); }
  // The texels as the viewer decodes them.
  static std::vector<uint8_t> Decoded(int record, int32_t& width, int32_t& height) {
    EXPECT_TRUE(pid.Load(In("level-130.pid").c_str()));
    EXPECT_TRUE(pid.OpenSwp(In("level-130.swp").c_str()));
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(GetTexels(record, width, height, rgba));
    return rgba;
  }
};

TEST_F(InspectTextureTest, RawOutputIsTheSizeThenTheDecodedTexels) {
  ASSERT_EQ(Inspect("level-130.swp --record 0 --raw -o tex.raw"), 0) << ReadText(In("err.txt"));
  std::vector<uint8_t> raw;
  ASSERT_TRUE(ReadFileBytes(In("tex.raw"), raw));
  int32_t width = 0, height = 0;
  std::vector<uint8_t> expected = Decoded(0, width, height);
  ASSERT_EQ(raw.size(), 8 + expected.size());
  EXPECT_EQ(std::vector<uint8_t>(raw.begin(), raw.begin() + 8),
            (std::vector<uint8_t>{8, 0, 0, 0, 8, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(raw.begin() + 8, raw.end()), expected);
  // The spread colour reached the transparent texels of the lower right quarter.
  EXPECT_EQ(raw[8 + (7 * 8 + 7) * 4], 10);

  ASSERT_EQ(Inspect("level-130.swp --record=1 --raw -o tex1.raw --pid level-130.pid"), 0)
      << ReadText(In("err.txt"));
  ASSERT_TRUE(ReadFileBytes(In("tex1.raw"), raw));
  EXPECT_EQ(raw.size(), 8u + 3 * 2 * 4);
  EXPECT_EQ(raw[0], 3);
  EXPECT_EQ(raw[4], 2);
}

#ifdef VV_READ_PNG_WITH_QT
TEST_F(InspectTextureTest, PngOutputHoldsTheSameTexelsRowZeroAtTheTop) {
  ASSERT_EQ(Inspect("level-130.swp --record 0 -o tex.png"), 0) << ReadText(In("err.txt"));
  QImage image(QString::fromStdString(In("tex.png")));
  ASSERT_FALSE(image.isNull());
  ASSERT_EQ(image.width(), 8);
  ASSERT_EQ(image.height(), 8);
  int32_t width = 0, height = 0;
  std::vector<uint8_t> expected = Decoded(0, width, height);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      QRgb pixel = image.pixel(x, y);
      const uint8_t* texel = expected.data() + (y * 8 + x) * 4;
      EXPECT_EQ(qRed(pixel), texel[0]) << x << "," << y;
      EXPECT_EQ(qGreen(pixel), texel[1]) << x << "," << y;
      EXPECT_EQ(qBlue(pixel), texel[2]) << x << "," << y;
      EXPECT_EQ(qAlpha(pixel), texel[3]) << x << "," << y;
    }
  }
}
#endif

// A full disk (the inspector's write limit for tests) while an output is replaced: the old file
// stays byte for byte, no temporary file is left beside it, and the one line says why.
TEST_F(InspectTextureTest, AFullDiskKeepsEveryOldOutputWhole) {
  // index.json is written after the pictures: a limit of their sizes fails it alone.
  ASSERT_EQ(RunInspect("textures level-130.swp -o out"), 0) << ReadText(In("err.txt"));
  const std::string pictures =
      std::to_string(std::filesystem::file_size(In("out/texture-0000.png")) +
                     std::filesystem::file_size(In("out/texture-0001.png")));
  struct Case {
    std::string command, target, limit;
  };
  const Case cases[] = {
      {"texture level-130.swp --record 0 -o old.png", "old.png", "0"},
      {"texture level-130.swp --record 0 --raw -o old.raw", "old.raw", "100"},
      {"textures level-130.swp -o out", "out/texture-0000.png", "0"},
      {"textures level-130.swp -o out", "out/index.json", pictures},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " -> " + c.target);
    WriteFile(In(c.target), "the old file");
    setenv("VELDVIEW_WRITE_LIMIT", c.limit.c_str(), 1);
    EXPECT_EQ(RunInspect(c.command), 1);
    unsetenv("VELDVIEW_WRITE_LIMIT");
    const std::string error = ReadText(In("err.txt"));
    EXPECT_EQ(error.rfind("veldview-inspect: cannot write", 0), 0u) << error;
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(ReadText(In(c.target)), "the old file");
    EXPECT_TRUE(HiddenEntries(std::filesystem::path(In(c.target)).parent_path()).empty());
  }
}

TEST_F(InspectTextureTest, BadRequestsFailWithTheReason) {
  class Row {
   public:
    const char* args;
    int status;           // 2: a usage error, 1: a failure
    const char* message;  // after "veldview-inspect: "
  };
  const Row rows[] = {
      {"level-130.swp -o tex.png", 2, "no --record N given"},
      {"level-130.swp --record 0", 2, "no -o FILE given"},
      {"level-130.swp --record x -o tex.png", 2, "--record needs a record index, not 'x'"},
      {"level-130.swp --record -1 -o tex.png", 2, "--record needs a record index, not '-1'"},
      {"level-130.swp --record 0 --record 1 -o tex.png", 2, "option --record is given more"},
      {"level-130.swp --record 0 -o tex.png --bogus", 2, "unknown option '--bogus'"},
      {"level-130.swp --record 0 -o tex.png --grf x.grf", 2, "unknown option '--grf'"},
      {"level-130.swp --record 0 -o tex.jpg", 2, "cannot write 'tex.jpg': the texture is"},
      {"level-130.swp --record 0 --raw -o tex.png", 2, "--raw writes raw texels, not a PNG"},
      {"level-130.swp --record 2 -o tex.png", 1, "no texture record 2: the directory has 2"},
      {"missing-130.swp --record 0 -o tex.png", 1, "missing-130.swp: No such file or directory"},
      {"level-130.swp --record 0 -o no/such/dir/t.png", 1, "cannot "},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Inspect(row.args), row.status) << row.args;
    std::string error = ReadText(In("err.txt"));
    EXPECT_EQ(error.rfind(std::string("veldview-inspect: ") + row.message, 0), 0u)
        << row.args << ": " << error;
  }
  // A record that is not a texture: its palette does not exist.
  PidBuilder textures;
  TextureSpec layout = PlainSpec(2, 2);
  layout.palette = 7;
  textures.AddTexture(layout, {1, 1, 1, 1});
  ASSERT_TRUE(textures.Save(In("broken-130.pid"), In("broken-130.swp")));
  EXPECT_EQ(Inspect("broken-130.swp --record 0 -o tex.png"), 1);
  EXPECT_NE(ReadText(In("err.txt")).find("cannot be decoded"), std::string::npos);
}

}  // namespace

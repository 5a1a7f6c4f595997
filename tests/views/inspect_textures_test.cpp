// veldview-inspect textures, run as users run it: one PNG per record and index.json.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "demolevel.h"
#include "image/image.h"
#include "render/texture_fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs veldview-inspect textures in a folder of the test's own; standard error into err.txt.
int Inspect(const fs::path& folder, const std::string& args) {
  // The shell moves into the test's folder first, so relative paths in args, the output folder and
  // err.txt all resolve there, and && keeps the tool from running anywhere else if that fails.
  const std::string command = "cd '" + folder.string() +
                              "' && " VV_BINARY_DIR "/tools/inspect/veldview-inspect textures " +
                              args + " 2>err.txt";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not the exit code: on Linux an exit code of 2 arrives as
  // 512, which WEXITSTATUS turns back into 2. A shell that did not exit normally gives -1, which
  // no test here expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const fs::path& path) {
  std::vector<uint8_t> bytes;
  ReadFileBytes(path.string(), bytes);
  return std::string(bytes.begin(), bytes.end());
}

nlohmann::json ReadIndex(const fs::path& path) {
  // With exceptions switched off, malformed or empty text gives a discarded value, for which
  // is_object() is false, so a test can assert on it instead of being ended by a throw.
  return nlohmann::json::parse(ReadText(path), nullptr, false);
}

fs::path TestFolder() {
  const fs::path folder = fs::absolute(TestFileName(""));
  // Pictures left by an earlier run would be counted along with the new ones, so the folder starts
  // empty.
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

TEST(InspectTextures, TheDemoGivesOnePicturePerRecordOfTheSizeTheIndexSays) {
  const fs::path folder = TestFolder();
  std::string error;
  ASSERT_TRUE(WriteDemoLevel((folder / "level").string(), error)) << error;
  ASSERT_EQ(Inspect(folder, "level/demo-130.swp -o out"), 0) << ReadText(folder / "err.txt");

  const nlohmann::json index = ReadIndex(folder / "out/index.json");
  ASSERT_TRUE(index.is_object());
  // The level's directory is loaded here directly, so the index is compared with the records
  // themselves and not only with the pictures the tool wrote.
  PidFile directory;
  ASSERT_TRUE(directory.Load((folder / "level/data/demo-130.pid").string().c_str()));
  ASSERT_EQ(index["records"], directory.records.size());
  ASSERT_EQ(index["textures"].size(), directory.records.size());
  size_t pictures = 0;
  // index.json lies in the same folder, so only the .png entries count.
  for (const auto& entry : fs::directory_iterator(folder / "out"))
    pictures += entry.path().extension() == ".png";
  EXPECT_EQ(pictures, directory.records.size());

  bool sawTransparent = false;
  for (size_t i = 0; i < directory.records.size(); ++i) {
    const nlohmann::json& texture = index["textures"][i];
    const TextureRecord& record = directory.records[i];
    EXPECT_EQ(texture["record"], i);
    EXPECT_EQ(texture["bits_per_texel"], record.bitsPerTexel);
    EXPECT_EQ(texture["transparent"], record.transparent != 0);
    EXPECT_EQ(texture["key"], record.key);
    // A refused record has no "file" entry, so this has to stop the test before the name is looked
    // up below.
    ASSERT_FALSE(texture.contains("refused")) << texture.dump();
    std::vector<uint8_t> png;
    ASSERT_TRUE(ReadFileBytes((folder / "out" / texture["file"].get<std::string>()).string(), png));
    RgbaImage image;
    ASSERT_TRUE(DecodePng(png, image, error)) << error;
    EXPECT_EQ(texture["width"], image.width) << i;
    EXPECT_EQ(texture["height"], image.height) << i;
    size_t seeThrough = 0;
    // Alpha is the last of each texel's four bytes, at offsets 3, 7, 11 and so on; only texels
    // with alpha 0 count, not partly transparent ones.
    for (size_t k = 3; k < image.rgba.size(); k += 4) seeThrough += image.rgba[k] == 0;
    EXPECT_EQ(texture["transparent_texels"], seeThrough) << i;
    // Without one picture that has such texels, the comparison above could pass with zero on both
    // sides throughout.
    sawTransparent = sawTransparent || seeThrough > 0;
  }
  EXPECT_TRUE(sawTransparent);  // the leaves of the trees
}

TEST(InspectTextures, ARecordThatCannotBeATextureIsListedWithItsReason) {
  const fs::path folder = TestFolder();
  PidBuilder textures;
  textures.AddPalette({Colour(1, 2, 3), Colour(200, 100, 50)});
  textures.AddTexture(PlainSpec(3, 2), {1, 0, 1, 0, 1, 0});
  TextureSpec noPalette = PlainSpec(2, 2);
  // Only one palette was added, so index 5 names none and record 1 is refused.
  noPalette.palette = 5;
  textures.AddTexture(noPalette, {0, 0, 0, 0});
  ASSERT_TRUE(textures.Save((folder / "x-130.pid").string(), (folder / "x-130.swp").string()));

  // A refused record does not fail the run: the exit code stays 0 and the record keeps its place
  // in the index.
  ASSERT_EQ(Inspect(folder, "x-130.swp -o out"), 0) << ReadText(folder / "err.txt");
  const nlohmann::json index = ReadIndex(folder / "out/index.json");
  ASSERT_EQ(index["textures"].size(), 2u);
  EXPECT_EQ(index["textures"][0]["file"], "texture-0000.png");
  const nlohmann::json& refused = index["textures"][1];
  EXPECT_EQ(refused["refused"], "no such palette");
  EXPECT_EQ(refused["palette"], 5);
  EXPECT_FALSE(refused.contains("file"));
  EXPECT_TRUE(fs::exists(folder / "out/texture-0000.png"));
  EXPECT_FALSE(fs::exists(folder / "out/texture-0001.png"));
}

TEST(InspectTextures, MissingFilesAndArgumentsFailWithAReason) {
  const fs::path folder = TestFolder();
  struct Case {
    const char* args;
    int status;
    const char* message;
  } cases[] = {{"none-130.swp -o out", 1, "none-130.swp: No such file or directory"},
               {"none-130.swp", 2, "usage: veldview-inspect textures"},
               {"none-130.swp -o out --bogus", 2, "unknown option '--bogus'"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Inspect(folder, c.args), c.status) << c.args;
    // The shell truncates err.txt on each run, so a message from an earlier case cannot satisfy
    // this one.
    EXPECT_NE(ReadText(folder / "err.txt").find(c.message), std::string::npos)
        << ReadText(folder / "err.txt");
  }
}

}  // namespace

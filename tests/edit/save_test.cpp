/*
 * Saves the quirky level through SaveLevelArchive and compares the bytes on disk with those the
 * level had before and with the archive in memory. Before a SaveTest runs, the fixture loads the
 * level, writes it to a folder named after the test and keeps the same bytes in original. The test
 * then edits through gDocument, saves, and looks at the file, its .bak and the folder's list. The
 * write limit outlives a test, so it has to be lifted after use.
 */
#include <sys/stat.h>

#include <filesystem>

#include "core/safefile.h"
#include "edit/edit.h"
#include "edit_fixture.h"
#include "levelkit/levelkit.h"

namespace {

namespace fs = std::filesystem;

class SaveTest : public EditTest {
 protected:
  std::string folder, path;
  std::string original;

  void SetUp() override {
    EditTest::SetUp();
    folder = fs::absolute(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A .bak left by an earlier run would count as the kept original, and Entries would list it.
    fs::remove_all(folder);
    fs::create_directories(folder);
    path = folder + "/quirky.grf";
    Load(kQuirky);
    std::vector<uint8_t> bytes = Archive();
    original.assign(bytes.begin(), bytes.end());
    WriteFile(path, original);
  }
  void TearDown() override {
    // -1 lifts the limit. Done here too, so that a test which ends early does not leave later ones
    // with a full disk.
    SetSafeFileWriteLimit(-1);
    EditTest::TearDown();
  }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    // A directory iterator has no fixed order; sorted names can be compared with a literal list.
    std::sort(names.begin(), names.end());
    return names;
  }

  // The ASSERT returns from Move alone, so after a failure the calling test still goes on.
  void Move() {
    std::string error;
    ASSERT_TRUE(MoveObject(kBox, Vector3(9, 9, 9)).Apply(gDocument, error)) << error;
  }
};

TEST_F(SaveTest, TheFirstSaveKeepsTheOriginalAsBakAndTheSavedFileLoadsAsTheArchive) {
  Move();
  std::string error;
  ASSERT_TRUE(SaveLevelArchive(path, error)) << error;
  EXPECT_EQ(ReadFile(path + ".bak"), original);
  GrfFile saved;
  ASSERT_TRUE(saved.Load(path.c_str())) << saved.loadError;
  EXPECT_EQ(ArchiveDifference(saved, grf), "");
  EXPECT_STREQ(grf.path, path.c_str());

  // A later save of the run leaves the .bak alone; so does a new run's, once there is one.
  Move();
  ASSERT_TRUE(MoveObject(kBox, Vector3(1, 1, 1)).Apply(gDocument, error)) << error;
  ASSERT_TRUE(SaveLevelArchive(path, error)) << error;
  // The file at path already holds the moved box, so a .bak made again from it would differ from
  // original.
  EXPECT_EQ(ReadFile(path + ".bak"), original);
  ResetSaveHistory();
  ASSERT_TRUE(SaveLevelArchive(path, error)) << error;
  EXPECT_EQ(ReadFile(path + ".bak"), original);
  EXPECT_EQ((std::vector<std::string>{"quirky.grf", "quirky.grf.bak"}), Entries());

  // A new file has nothing to keep.
  ASSERT_TRUE(SaveLevelArchive(folder + "/new.grf", error)) << error;
  EXPECT_FALSE(fs::exists(folder + "/new.grf.bak"));
}

// The offsets at which two files differ; the bytes the second adds count too.
std::vector<size_t> ChangedOffsets(const std::string& a, const std::string& b) {
  std::vector<size_t> changed;
  for (size_t at = 0; at < std::max(a.size(), b.size()); ++at) {
    // The length tests come first, so neither string is read past its end: "abc" against "abXY"
    // gives 2 and 3.
    if (at >= a.size() || at >= b.size() || a[at] != b[at]) changed.push_back(at);
  }
  return changed;
}

// A level framed by another writer, saved by the editor: without edits byte for byte as it was,
// a move changes at most the 12 bytes of the position, a longer text changes the value table
// (written after the file's end, its old bytes staying) and its directory entry, nothing else.
TEST_F(SaveTest, ALevelFramedByAnotherWriterChangesOnlyWhereItWasEdited) {
  const std::vector<uint8_t> bytes = FramedByAnotherWriter(grf);
  const std::string framed(bytes.begin(), bytes.end());
  WriteFile(path, framed);
  // Scene and document were built from the archive of SetUp, so both are taken down before grf
  // loads another file and built again after.
  StopEditing();
  ResetScene();
  ASSERT_TRUE(grf.Load(path.c_str())) << grf.loadError;
  BuildScene();
  StartEditing(true);
  std::string error;
  ASSERT_TRUE(SaveLevelArchive(path, error)) << error;
  EXPECT_TRUE(ReadFile(path) == framed);

  Move();
  ASSERT_TRUE(SaveLevelArchive(path, error)) << error;
  const std::string moved = ReadFile(path);
  std::vector<size_t> changed = ChangedOffsets(framed, moved);
  ASSERT_FALSE(changed.empty());
  // Three floats take 12 bytes, so the first and last changed offsets are at most 11 apart.
  EXPECT_LT(changed.back() - changed.front(), 12u);
  const GrfBlock* region = grf.FindBlock(".region");
  EXPECT_GE(changed.front(), region->fileOffset);
  EXPECT_LT(changed.back(), region->fileOffset + region->size);

  PropertyValue note;
  note.type = ValueType::String;
  note.stringValue = "hi there";
  ASSERT_TRUE(SetProperty(kBox, "Note", note).Apply(gDocument, error)) << error;
  ASSERT_TRUE(SaveLevelArchive(path, error)) << error;
  const std::string longer = ReadFile(path);
  const GrfBlock* values = grf.FindBlock(".valuetable");
  // The table is appended whole, so the file grows by the table's full new size, not by the few
  // added letters.
  ASSERT_EQ(longer.size(), moved.size() + values->size);
  EXPECT_EQ(values->fileOffset, moved.size());
  EXPECT_TRUE(longer.compare(moved.size(), values->size,
                             reinterpret_cast<const char*>(values->data), values->size) == 0);
  // The masked handle is the block's index in the directory, whose 32-byte entries start at byte
  // 48: index 3 has bytes 144 to 175.
  const size_t entry = 48 + 32 * (values->handle & kGrfHandleMask);
  for (size_t at : ChangedOffsets(moved, longer.substr(0, moved.size()))) {
    EXPECT_TRUE(at >= entry && at < entry + 32) << "byte " << at << " changed";
  }
}

TEST_F(SaveTest, AFailedSaveLeavesTheOriginalAndNoFileBehind) {
  Move();
  class Failure {
   public:
    const char* what;
    std::function<void()> cause;
    std::string target;
    const char* reason;
  };
  // The last cause alters grf itself and nothing restores it, so a case that needs the intact
  // archive has to stand before it.
  const std::vector<Failure> failures = {
      {"full disk", [] { SetSafeFileWriteLimit(1000); }, path, "No space left on device"},
      {"no folder", [] {}, folder + "/missing/quirky.grf", "No such file or directory"},
      // A name the file cannot carry (a zero byte in it) reads back shorter.
      {"read-back mismatch", [] { grf.symbols[0].text += std::string("\0x", 2); }, path,
       "the written file does not read back as the archive in memory: symbol 0 differs"},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    f.cause();
    std::string error;
    EXPECT_FALSE(SaveLevelArchive(f.target, error));
    EXPECT_NE(error.find(f.reason), std::string::npos) << error;
    // rfind from position 0 can match at the start alone, so the message has to begin with this
    // text.
    EXPECT_EQ(error.rfind("cannot save '" + f.target + "': ", 0), 0u) << error;
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(Entries(), std::vector<std::string>{"quirky.grf"});
    // With the limit still set, the read-back case would run into the full disk instead.
    SetSafeFileWriteLimit(-1);
  }
}

TEST_F(SaveTest, AReadOnlyFolderIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  chmod(folder.c_str(), 0555);
  std::string error;
  EXPECT_FALSE(SaveLevelArchive(path, error));
  // Given back before the checks, so that the next run can clear the folder even if one of them
  // fails.
  chmod(folder.c_str(), 0755);
  EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(path), original);
}

TEST(ArchiveDifference, NamesTheFirstDifference) {
  GrfBuilder a, b;
  a.AddBlock("x", {1, 2});
  b.AddBlock("x", {1, 3});
  EXPECT_EQ(ArchiveDifference(a.Archive(), a.Archive()), "");
  EXPECT_EQ(ArchiveDifference(a.Archive(), b.Archive()), "block 0 differs");
  GrfBuilder c;
  c.AddBlock("x", {1, 2});
  c.Symbol("x");
  EXPECT_EQ(ArchiveDifference(a.Archive(), c.Archive()), "symbol 0 differs");
  // Now both the symbols and the number of blocks differ; the number is what gets named.
  c.AddBlock("y", {});
  EXPECT_EQ(ArchiveDifference(a.Archive(), c.Archive()), "1 blocks against 2");
}

}  // namespace

/*
 * Checks that WriteFileSafely either replaces the target completely or leaves it as it was, with
 * no temporary file behind. Failures are provoked by a write limit that acts as a full disk, by
 * missing or read-only folders, by a refusing check and by a stream shorter than announced. After
 * most of them a test compares both the target's content and the folder's entries. Data is given
 * whole or streamed in pieces, and both ways must keep the same promise.
 */
#include "core/safefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"

namespace {

namespace fs = std::filesystem;

class SafeFileTest : public ::testing::Test {
 protected:
  std::string folder;

  void SetUp() override {
    // Named after the running test, so tests do not share files. Clearing it first keeps leftovers
    // of an earlier run out of Entries.
    folder = fs::absolute(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    // The limit is global and would make later tests fail. -1 switches it off.
    SetSafeFileWriteLimit(-1);
    // Gives back the write permission that the read-only test takes away, without which the next
    // run could not clear the folder.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
  }

  // The folder's entries: the target and nothing left behind.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so the names are sorted to make comparisons stable.
    std::sort(names.begin(), names.end());
    return names;
  }
};

std::vector<uint8_t> BytesOf(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  // Drops the file type bits and keeps the permission, set-id and sticky bits.
  return info.st_mode & 07777;
}

TEST_F(SafeFileTest, WritesANewFileAndReplacesAnOldOneKeepingItsMode) {
  const std::string path = folder + "/level.grf";
  std::string error;
  ASSERT_TRUE(WriteFileSafely(path, BytesOf("first"), &error)) << error;
  EXPECT_EQ(ReadFile(path), "first");
  // The mask can only be read by setting it, so it is put back at once.
  mode_t mask = umask(0);
  umask(mask);
  // A new file gets the mode an ordinary creation would give it, for example 0644 under a mask of
  // 022.
  EXPECT_EQ(ModeOf(path), 0666 & ~mask);

  chmod(path.c_str(), 0640);
  ASSERT_TRUE(WriteFileSafely(path, BytesOf("second, longer"), &error)) << error;
  EXPECT_EQ(ReadFile(path), "second, longer");
  // 0640 differs from the default under common masks, so this shows that the old file's mode was
  // carried over to its replacement.
  EXPECT_EQ(ModeOf(path), 0640u);
  ASSERT_TRUE(WriteFileSafely(path, {}, &error)) << error;
  EXPECT_EQ(ReadFile(path), "");
  EXPECT_EQ(Entries(), std::vector<std::string>{"level.grf"});
}

TEST_F(SafeFileTest, AFullDiskLeavesTheTargetAndNoTemporaryFile) {
  const std::string path = folder + "/level.grf";
  WriteFile(path, "original");
  // The text has 11 bytes: limit 0 fails before anything is written, limit 3 after part of it.
  for (int64_t limit : {0, 3}) {
    SetSafeFileWriteLimit(limit);
    std::string error;
    EXPECT_FALSE(WriteFileSafely(path, BytesOf("replacement"), &error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_NE(error.find(folder), std::string::npos) << error;
    EXPECT_EQ(ReadFile(path), "original");
    EXPECT_EQ(Entries(), std::vector<std::string>{"level.grf"});
  }
  SetSafeFileWriteLimit(11);  // exactly enough
  // A null error pointer is allowed.
  EXPECT_TRUE(WriteFileSafely(path, BytesOf("replacement"), nullptr));
  EXPECT_EQ(ReadFile(path), "replacement");
}

TEST_F(SafeFileTest, AFolderThatCannotTakeTheFileIsRefused) {
  std::string error;
  EXPECT_FALSE(WriteFileSafely(folder + "/missing/level.grf", BytesOf("x"), &error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  // A path that ends in a slash names no file and is refused with its own message instead of a
  // system error.
  EXPECT_FALSE(WriteFileSafely(folder + "/", BytesOf("x"), &error));
  EXPECT_EQ(error, "no file name given");
  EXPECT_TRUE(Entries().empty());
}

TEST_F(SafeFileTest, AReadOnlyFolderIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const std::string path = folder + "/level.grf";
  WriteFile(path, "original");
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  std::string error;
  EXPECT_FALSE(WriteFileSafely(path, BytesOf("replacement"), &error));
  EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(path), "original");
}

TEST_F(SafeFileTest, TheCheckSeesTheWrittenFileAndCanKeepTheTarget) {
  const std::string path = folder + "/level.grf";
  WriteFile(path, "original");
  std::string seen;
  // The check gets the temporary file's path once the content is complete and before the target is
  // replaced. Returning false keeps the target, and the text it sets becomes the caller's error.
  auto refuse = [&](const std::string& tempPath, std::string* error) {
    seen = ReadFile(tempPath);
    *error = "read-back mismatch";
    return false;
  };
  std::string error;
  EXPECT_FALSE(WriteFileSafely(path, BytesOf("replacement"), &error, refuse));
  EXPECT_EQ(seen, "replacement");
  EXPECT_EQ(error, "read-back mismatch");
  EXPECT_EQ(ReadFile(path), "original");
  EXPECT_EQ(Entries(), std::vector<std::string>{"level.grf"});

  auto accept = [](const std::string&, std::string*) { return true; };
  EXPECT_TRUE(WriteFileSafely(path, BytesOf("replacement"), &error, accept));
  EXPECT_EQ(ReadFile(path), "replacement");
}

// Pieces of every kind the writer handles: copied ones from a buffer reused at once, lasting ones
// too small to be written from where they lie and large enough, and a lasting piece of several
// runs.
std::vector<uint8_t> StreamPieces(SafeFileOutput& out, const std::vector<uint8_t>& lasting) {
  std::vector<uint8_t> expected;
  uint8_t scratch[12];
  size_t at = 0;
  for (int i = 0; i < 3000; ++i) {
    for (size_t k = 0; k < sizeof scratch; ++k) scratch[k] = static_cast<uint8_t>(i + k);
    out.Put(scratch, sizeof scratch);
    expected.insert(expected.end(), scratch, scratch + sizeof scratch);
    // Wiping the buffer after Put proves that the bytes were copied: a writer that kept the
    // pointer would put out zeros.
    std::fill(std::begin(scratch), std::end(scratch), 0);
    const size_t counts[] = {100, 500, 4096};
    size_t count = counts[i % 3];
    out.PutLasting(lasting.data() + at, count);
    expected.insert(expected.end(), lasting.data() + at, lasting.data() + at + count);
    at += count;
  }
  // The loop uses 1000 * (100 + 500 + 4096) = 4,696,000 bytes, so this last piece holds the
  // remaining 3,304,000.
  out.PutLasting(lasting.data() + at, lasting.size() - at);
  expected.insert(expected.end(), lasting.data() + at, lasting.data() + lasting.size());
  return expected;
}

TEST_F(SafeFileTest, StreamedPiecesArriveInOrderAndAFailureKeepsTheTarget) {
  const std::string path = folder + "/level.grf";
  WriteFile(path, "original");
  std::vector<uint8_t> lasting(8'000'000);  // as it must: it outlives each write
  // The i / 251 term keeps the pattern from repeating every 256 bytes, so a block written at the
  // wrong place shows up in the comparison.
  for (size_t i = 0; i < lasting.size(); ++i) lasting[i] = static_cast<uint8_t>(i * 7 + i / 251);
  std::vector<uint8_t> expected;
  std::string error;
  auto stream = [&](SafeFileOutput& out) { expected = StreamPieces(out, lasting); };
  // The size must be announced before streaming: all lasting bytes plus 3000 copied pieces of 12,
  // 8,036,000 in total.
  const uint64_t size = 8'000'000 + 3000 * 12;

  SetSafeFileWriteLimit(1'500'000);  // the disk fills up in the second run
  EXPECT_FALSE(WriteFileSafely(path, size, stream, &error));
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(path), "original");
  EXPECT_EQ(Entries(), std::vector<std::string>{"level.grf"});
  SetSafeFileWriteLimit(-1);

  // Every write succeeds here, so only comparing the announced size with the bytes received can
  // find the shortfall of one.
  EXPECT_FALSE(WriteFileSafely(path, size + 1, stream, &error));  // fewer bytes than announced
  EXPECT_EQ(ReadFile(path), "original");
  EXPECT_EQ(Entries(), std::vector<std::string>{"level.grf"});

  ASSERT_TRUE(WriteFileSafely(path, size, stream, &error)) << error;
  EXPECT_EQ(ReadFile(path), std::string(expected.begin(), expected.end()));
  EXPECT_EQ(Entries(), std::vector<std::string>{"level.grf"});
}

}  // namespace

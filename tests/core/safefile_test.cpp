/*
 * Exercises WriteFileSafely against a real folder on disk: what lands in the target, what error
 * text comes back, and what stays behind after a refusal. The fixture gives each test a fresh
 * folder. Failures are provoked through a write limit, folder permissions, a check callback, a
 * wrong announced size or an unsuitable kind of target. Each test then reads the files back, and
 * most also look for leftover entries. The write limit and the file kept from writing outlast a
 * single call, so they have to be reset once a test is done with them.
 */
#include "core/safefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "test_files.h"

namespace {

namespace fs = std::filesystem;

class SafeFileTest : public ::testing::Test {
 protected:
  std::string folder;

  void SetUp() override {
    // Named after the running test, below the working directory. Whatever an earlier run left
    // there is removed first, so the entry checks start from nothing.
    folder = fs::absolute(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    // A limit set by a test would otherwise still apply to the next one in the same process; -1
    // lifts it.
    SetSafeFileWriteLimit(-1);
    // Gives the owner's rights back after a test that took them away, so that the next run's
    // remove_all can empty the folder.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
  }

  // The folder's entries: the target and nothing left behind.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order, and callers compare the whole list.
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
  // The mask can only be read by setting one, so it is put back at once. With a mask of 022 a new
  // file is expected to have 0666 & ~022 = 0644.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(ModeOf(path), 0666 & ~mask);

  // Under the common mask 022 a new file would get 0644, so 0640 after the replacement shows that
  // the mode came from the old file.
  chmod(path.c_str(), 0640);
  ASSERT_TRUE(WriteFileSafely(path, BytesOf("second, longer"), &error)) << error;
  EXPECT_EQ(ReadFile(path), "second, longer");
  EXPECT_EQ(ModeOf(path), 0640u);
  // Empty content is a valid write: the target is cut to zero bytes, not refused.
  ASSERT_TRUE(WriteFileSafely(path, {}, &error)) << error;
  EXPECT_EQ(ReadFile(path), "");
  EXPECT_EQ(Entries(), std::vector<std::string>{"level.grf"});
}

TEST_F(SafeFileTest, AFullDiskLeavesTheTargetAndNoTemporaryFile) {
  const std::string path = folder + "/level.grf";
  WriteFile(path, "original");
  // 0 fails at the first byte, 3 after part of the 11 bytes of "replacement" has gone out.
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
  // The error pointer may be null.
  EXPECT_TRUE(WriteFileSafely(path, BytesOf("replacement"), nullptr));
  EXPECT_EQ(ReadFile(path), "replacement");
}

TEST_F(SafeFileTest, AFolderThatCannotTakeTheFileIsRefused) {
  std::string error;
  // A missing parent folder is not created; the entry check at the end would show it.
  EXPECT_FALSE(WriteFileSafely(folder + "/missing/level.grf", BytesOf("x"), &error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  // Nothing follows the last slash. The whole string is compared, so the message of the call
  // before must have been replaced, not added to.
  EXPECT_FALSE(WriteFileSafely(folder + "/", BytesOf("x"), &error));
  EXPECT_EQ(error, "no file name given");
  EXPECT_TRUE(Entries().empty());
}

TEST_F(SafeFileTest, AReadOnlyFolderIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const std::string path = folder + "/level.grf";
  WriteFile(path, "original");
  // Read and search rights remain, so the target can still be read below, but no new name can be
  // created beside it.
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
  // Called with the temporary file's path once the content can be read back in full. Returning
  // false abandons the write, and the text set here reaches the caller unchanged.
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
  // Offset of the next unsent byte of lasting. The loop uses 1000 rounds of 100 + 500 + 4096
  // bytes, 4,696,000 in all, so lasting must be at least that long.
  size_t at = 0;
  for (int i = 0; i < 3000; ++i) {
    for (size_t k = 0; k < sizeof scratch; ++k) scratch[k] = static_cast<uint8_t>(i + k);
    out.Put(scratch, sizeof scratch);
    expected.insert(expected.end(), scratch, scratch + sizeof scratch);
    // An output that kept the pointer instead of copying would now write zeros and differ from
    // expected.
    std::fill(std::begin(scratch), std::end(scratch), 0);
    const size_t counts[] = {100, 500, 4096};
    size_t count = counts[i % 3];
    out.PutLasting(lasting.data() + at, count);
    expected.insert(expected.end(), lasting.data() + at, lasting.data() + at + count);
    at += count;
  }
  // The rest in one piece: 3,304,000 bytes when lasting holds 8,000,000.
  out.PutLasting(lasting.data() + at, lasting.size() - at);
  expected.insert(expected.end(), lasting.data() + at, lasting.data() + lasting.size());
  return expected;
}

TEST_F(SafeFileTest, StreamedPiecesArriveInOrderAndAFailureKeepsTheTarget) {
  const std::string path = folder + "/level.grf";
  WriteFile(path, "original");
  std::vector<uint8_t> lasting(8'000'000);  // as it must: it outlives each write
  // i * 7 alone repeats every 256 bytes; i / 251 shifts it, so a misplaced block shows. Byte 0 is
  // 0, byte 256 is 1792 + 1, which is 1 as a byte.
  for (size_t i = 0; i < lasting.size(); ++i) lasting[i] = static_cast<uint8_t>(i * 7 + i / 251);
  std::vector<uint8_t> expected;
  std::string error;
  // Rebuilds expected on each call, so the final comparison uses the bytes of the last write.
  auto stream = [&](SafeFileOutput& out) { expected = StreamPieces(out, lasting); };
  const uint64_t size = 8'000'000 + 3000 * 12;

  SetSafeFileWriteLimit(1'500'000);  // the disk fills up in the second run
  EXPECT_FALSE(WriteFileSafely(path, size, stream, &error));
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(path), "original");
  EXPECT_EQ(Entries(), std::vector<std::string>{"level.grf"});
  // Lifted so that the next failure can only come from the announced size.
  SetSafeFileWriteLimit(-1);

  EXPECT_FALSE(WriteFileSafely(path, size + 1, stream, &error));  // fewer bytes than announced
  EXPECT_EQ(ReadFile(path), "original");
  EXPECT_EQ(Entries(), std::vector<std::string>{"level.grf"});

  ASSERT_TRUE(WriteFileSafely(path, size, stream, &error)) << error;
  EXPECT_EQ(ReadFile(path), std::string(expected.begin(), expected.end()));
  EXPECT_EQ(Entries(), std::vector<std::string>{"level.grf"});
}

}  // namespace

namespace {

// Every kind of target: refused with the reason and left as it was, or written; a symbolic link
// is followed, the file it names replaced and the link kept.
TEST_F(SafeFileTest, OnlyRegularFilesAndNewNamesAreWritten) {
  class Target {
   public:
    const char* what;
    std::function<bool(const std::string& path)> make;  // false: the system cannot make it
    const char* refusal;                                // null: written
    // Relative to folder; read only when refusal is null.
    std::string written;                                // where the bytes land, relative
  };
  const std::string kept = folder + "/level-130.pid";
  WriteFile(kept, "directory");
  // Two targets below reach this file under another name, by a hard link and by a symbolic link,
  // so comparing paths would not be enough to recognise it. The label appears in the refusal.
  SetFileKeptFromWriting("the level's PID file", kept);
  const std::vector<Target> targets = {
      {"a new name", [](const std::string&) { return true; }, nullptr, "target"},
      {"a regular file", [](const std::string& p) { return WriteFile(p, "old"), true; }, nullptr,
       "target"},
      {"a named pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; },
       "is a named pipe", ""},
      {"a device node",
       [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0; },
       "is a device", ""},
      {"a directory", [](const std::string& p) { return fs::create_directory(p); },
       "is a directory", ""},
      {"a file kept from writing",
       [&](const std::string& p) { return link(kept.c_str(), p.c_str()) == 0; },
       "is the level's PID file", ""},
      {"a link to a kept file",
       [&](const std::string& p) { return symlink(kept.c_str(), p.c_str()) == 0; },
       "is the level's PID file", ""},
      {"a read-only file",
       [](const std::string& p) { return WriteFile(p, "old"), chmod(p.c_str(), 0444) == 0; },
       "is a read-only file", ""},
      {"a link to a file",
       [&](const std::string& p) {
         WriteFile(folder + "/named.grf", "old");
         return symlink("named.grf", p.c_str()) == 0;
       },
       nullptr, "named.grf"},
      {"a link to a link to a new name",
       [&](const std::string& p) {
         // target leads to second, which leads to sub/new.grf. The folder sub exists but the file
         // does not, so the end of the chain is a new name.
         return symlink("second", p.c_str()) == 0 &&
                symlink("sub/new.grf", (folder + "/second").c_str()) == 0 &&
                fs::create_directory(folder + "/sub");
       },
       nullptr, "sub/new.grf"},
      {"a link to a named pipe",
       [&](const std::string& p) {
         return mkfifo((folder + "/pipe").c_str(), 0644) == 0 && symlink("pipe", p.c_str()) == 0;
       },
       "is a named pipe", ""},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(t.what);
    const std::string path = folder + "/target";
    // Clears every name a make function can create; a new case that uses another name must add it
    // here. remove_all deletes a link itself, not what it points to, so the kept file survives.
    for (const char* name : {"target", "named.grf", "second", "sub", "pipe"}) {
      fs::remove_all(folder + "/" + name);
    }
    // Making a device node, for one, usually needs privileges, so a failure here skips the case.
    if (!t.make(path)) {
      std::printf("skipped: %s cannot be made here\n", t.what);
      continue;
    }
    struct stat before {};
    // lstat describes a link itself, not the file it names. For a new name it fails and before
    // stays zeroed, which does not count as a link.
    lstat(path.c_str(), &before);
    std::string error;
    bool written = WriteFileSafely(path, BytesOf("new"), &error);
    if (t.refusal) {
      EXPECT_FALSE(written);
      EXPECT_NE(error.find(t.refusal), std::string::npos) << error;
      struct stat after {};
      lstat(path.c_str(), &after);
      // The same inode shows that the entry was not swapped for a new file.
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(ReadFile(kept), "directory");
    } else {
      EXPECT_TRUE(written) << error;
      EXPECT_EQ(ReadFile(folder + "/" + t.written), "new");
      struct stat after {};
      lstat(path.c_str(), &after);
      EXPECT_EQ(S_ISLNK(after.st_mode), S_ISLNK(before.st_mode));  // the link stays a link
    }
    // Other entries are expected here, so only names that start with a dot are counted, not the
    // whole list compared.
    EXPECT_EQ(std::count_if(fs::directory_iterator(folder), fs::directory_iterator(),
                            [](const fs::directory_entry& e) {
                              return e.path().filename().string().front() == '.';
                            }),
              0);
  }
  // Ends the protection under the same label, as the write below confirms; TearDown does not do
  // this.
  SetFileKeptFromWriting("the level's PID file", "");
  EXPECT_TRUE(WriteFileSafely(kept, BytesOf("now free"), nullptr));
}

}  // namespace

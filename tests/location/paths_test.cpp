/*
 * Runs the path lookup and the existence tests against real entries in the fixture's temporary
 * folder. Paths written in the wrong letter case must lead to the entries on disk, and the
 * existence tests accept such paths too. The folder has to be on a case-sensitive file system, as
 * one test creates two names that differ only in case.
 */
#include "location_fixture.h"

namespace {

class PathsTest : public LocationTest {};

TEST_F(PathsTest, ResolvePathRestoresTheLetterCaseOfExistingEntries) {
  Write("DATA/Alpha.GRF");
  Dir("Levels");
  Dir("levels");

  EXPECT_EQ(ResolvePath(Path("DATA/Alpha.GRF")), Path("DATA/Alpha.GRF"));
  EXPECT_EQ(ResolvePath(Path("data/alpha.grf")), Path("DATA/Alpha.GRF"));
  EXPECT_EQ(ResolvePath(Path("data/")), Path("DATA/"));
  // The doubled slash shrinks to one, while the "." component stays.
  EXPECT_EQ(ResolvePath(Path("data//./alpha.grf")), Path("DATA/./Alpha.GRF"));
  // From the first component that is not there, the rest stays as written.
  EXPECT_EQ(ResolvePath(Path("data/missing/alpha.grf")), Path("DATA/missing/alpha.grf"));
  // The exact name wins; among other spellings the smallest.
  EXPECT_EQ(ResolvePath(Path("levels")), Path("levels"));
  // Both spellings exist and neither is exact; 'L' sorts before 'l' in byte order.
  EXPECT_EQ(ResolvePath(Path("LEVELS")), Path("Levels"));
  EXPECT_EQ(ResolvePath(""), "");
  EXPECT_EQ(ResolvePath("/"), "/");

  const std::string before = std::filesystem::current_path();
  ASSERT_EQ(chdir(root.c_str()), 0);
  EXPECT_EQ(ResolvePath("data/ALPHA.grf"), "DATA/Alpha.GRF");
  EXPECT_EQ(ResolvePath("../" + std::filesystem::path(root).filename().string() + "/data"),
            "../" + std::filesystem::path(root).filename().string() + "/DATA");
  // The working directory belongs to the whole process, and TearDown deletes root, so later tests
  // must not be left in it.
  ASSERT_EQ(chdir(before.c_str()), 0);
}

TEST_F(PathsTest, ExistenceTestsTellDirectoriesFromReadableFiles) {
  const std::string file = Write("DATA/ALPHA.GRF");
  const std::string directory = Path("DATA");
  const std::string pipe = Path("DATA/pipe.swp");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

  EXPECT_TRUE(DirectoryExists(directory));
  EXPECT_TRUE(DirectoryExists(Path("data/")));
  EXPECT_FALSE(DirectoryExists(file));
  EXPECT_FALSE(DirectoryExists(Path("nothing")));
  EXPECT_FALSE(DirectoryExists(""));

  EXPECT_TRUE(FileExists(file));
  EXPECT_TRUE(FileExists(Path("data/alpha.grf")));
  EXPECT_FALSE(FileExists(directory));
  EXPECT_FALSE(FileExists(pipe));  // refused, not waited on
  EXPECT_FALSE(FileExists(Path("DATA/beta.grf")));
  EXPECT_FALSE(FileExists(""));
}

TEST_F(PathsTest, DirectoriesThatCannotBeEnteredAndFilesThatCannotBeReadDoNotExist) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  const std::string closed = Dir("closed");
  const std::string file = Write("secret.grf");
  // Mode 0600 lets the owner list the folder but not enter it; 0200 below allows writing only.
  ASSERT_EQ(chmod(closed.c_str(), 0600), 0);
  ASSERT_EQ(chmod(file.c_str(), 0200), 0);
  EXPECT_FALSE(DirectoryExists(closed));
  EXPECT_FALSE(FileExists(file));
  chmod(closed.c_str(), 0700);
}

}  // namespace

/*
 * Checks the pure text functions for level file names and folders, without touching the disk. Most
 * cases sit in tables: each row becomes a test of its own that passes the row's paths to the
 * function and compares the result with the row's last field. The rows mix Windows and Linux
 * separators, since both have to be understood.
 */
#include <gtest/gtest.h>

#include "location/location.h"

namespace {

class NameCase {
 public:
  std::string path, expected;
};

// GoogleTest finds this through the namespace of NameCase, so it has to stay there; without it a
// failure would print the row as raw bytes.
void PrintTo(const NameCase& c, std::ostream* out) {
  *out << '"' << c.path << '"';
}

class LevelBaseNameTest : public ::testing::TestWithParam<NameCase> {};

// A dash wins over a later dot: "alpha-130.swp" gives "alpha", where a cut at the dot would leave
// "alpha-130".
TEST_P(LevelBaseNameTest, TakesTheFileNameUpToItsLastDashOrDot) {
  EXPECT_EQ(LevelBaseName(GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, LevelBaseNameTest,
                         ::testing::Values(NameCase{"C:\\game\\data\\alpha-130.swp", "alpha"},
                                           NameCase{"C:\\game\\data\\alpha.grf", "alpha"},
                                           NameCase{"alpha-130.pid", "alpha"},
                                           // A '-' or '.' in a folder's name does not count.
                                           NameCase{"C:\\my-levels\\alpha.grf", "alpha"},
                                           NameCase{"/tmp/ui-walk/demo-130.swp", "demo"},
                                           NameCase{"/home/me/my-levels/data/demo.grf", "demo"},
                                           NameCase{"/games/v1.2/alpha", "alpha"},
                                           NameCase{"/games/v1-2/alpha", "alpha"},
                                           NameCase{"/home/me/data/Alpha-130.PID", "Alpha"},
                                           // The last separator, whichever it is.
                                           NameCase{"C:\\a/b\\alpha.grf", "alpha"},
                                           NameCase{"C:\\a\\b/alpha.grf", "alpha"},
                                           NameCase{"/a/b/", ""}, NameCase{"alpha", "alpha"},
                                           NameCase{"", ""}));

class DirectoryOfTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DirectoryOfTest, KeepsTheLastSeparatorAndLowersTheCase) {
  EXPECT_EQ(DirectoryOf(GetParam().path), GetParam().expected);
}

// A backslash takes precedence: "D:\Data/Alpha.grf" is cut after its only backslash although a
// slash follows. Text without a separator comes back whole, in lower case. Only ASCII letters
// change: in the last row the T is lowered, the two-byte letters around it keep their bytes.
INSTANTIATE_TEST_SUITE_P(
    Paths, DirectoryOfTest,
    ::testing::Values(NameCase{"D:\\Data\\Alpha.grf", "d:\\data\\"},
                      NameCase{"/Games/DATA/ALPHA.GRF", "/games/data/"},
                      NameCase{"C:\\Games/Data\\x.grf", "c:\\games/data\\"},
                      NameCase{"D:\\Data/Alpha.grf", "d:\\"}, NameCase{"Alpha.GRF", "alpha.grf"},
                      NameCase{"/\xC3\x89T\xC3\x89/A", "/\xC3\x89t\xC3\x89/"}));

class MatchCase {
 public:
  const char *grf, *pid, *swp;
  bool match;
};

void PrintTo(const MatchCase& c, std::ostream* out) {
  *out << c.grf << ' ' << c.pid << ' ' << c.swp;
}

class LevelNamesMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(LevelNamesMatchTest, ComparesAllThreeIgnoringCase) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(LevelNamesMatch(c.grf, c.pid, c.swp), c.match);
}

// Folders play no part, so the SWP file may lie elsewhere. One differing name is enough for a
// mismatch, and "alphaX" is not taken for "alpha".
INSTANTIATE_TEST_SUITE_P(
    Names, LevelNamesMatchTest,
    ::testing::Values(MatchCase{"/d/alpha.grf", "/d/alpha-130.pid", "/i/alpha-130.swp", true},
                      MatchCase{"/d/Alpha.grf", "/d/alpha-130.pid", "/i/ALPHA-130.SWP", true},
                      MatchCase{"/d/omega.grf", "/d/alpha-130.pid", "/i/alpha-130.swp", false},
                      MatchCase{"/d/alpha.grf", "/d/omega-130.pid", "/i/alpha-130.swp", false},
                      MatchCase{"/d/alpha.grf", "/d/alpha-130.pid", "/i/omega-130.swp", false},
                      MatchCase{"/d/alpha.grf", "/d/alpha-130.pid", "/i/alphaX-130.swp", false},
                      MatchCase{"/my-data/alpha.grf", "/my-data/alpha-130.pid",
                                "/tmp/ui-walk/alpha-130.swp", true}));

TEST(JoinPath, PutsOneSeparatorBetween) {
  EXPECT_EQ(JoinPath("/games/data/", "alpha.grf"), "/games/data/alpha.grf");
  EXPECT_EQ(JoinPath("/games/Veldmoor", "alpha.grf"), "/games/Veldmoor/alpha.grf");
  // No separator here: it would turn a relative name into one at the root.
  EXPECT_EQ(JoinPath("", "alpha.grf"), "alpha.grf");
}

}  // namespace

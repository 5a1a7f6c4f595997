// Which level: the location's selection run from an SWP path, and the level before kept when the
// user cancels.
#include "level/level.h"
#include "location/location_fixture.h"

namespace {

class LocateTest : public LocationTest {};

TEST_F(LocateTest, TheFilesBesideTheSwpMakeTheLevel) {
  const std::string grf = Write("copy/alpha.grf");
  const std::string pid = Write("copy/alpha-130.pid");
  const std::string swp = Write("copy/alpha-130.swp");
  gCommandLineSwp = "given-130.swp";
  ASSERT_TRUE(LocateLevel(swp));
  EXPECT_TRUE(platform.fileRequests.empty());
  EXPECT_EQ(gLevelName, "alpha");
  EXPECT_EQ(gGrfPath, grf);
  EXPECT_EQ(gPidPath, pid);
  EXPECT_EQ(gSwpPath, swp);
  EXPECT_EQ(gCommandLineSwp, "given-130.swp");  // the command line's level stays
}

TEST_F(LocateTest, ACancelledDialogKeepsTheLevelBefore) {
  SetLevelFiles("old", "old.grf", "old-130.pid", "old-130.swp");
  EXPECT_FALSE(LocateLevel(Path("gone/beta-130.swp")));  // the SWP dialog, cancelled
  EXPECT_EQ(platform.fileRequests.size(), 1u);
  EXPECT_EQ(gLevelName, "old");
  EXPECT_EQ(gGrfPath, "old.grf");
  EXPECT_EQ(gPidPath, "old-130.pid");
  EXPECT_EQ(gSwpPath, "old-130.swp");
  EXPECT_TRUE(gCommandLineSwp.empty());
}

}  // namespace

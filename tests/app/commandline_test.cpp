/*
 * Checks how command-line words become a RunOptions and how a level path is vetted before use. The
 * parsing tests go through one helper that builds the argument array, then compare the filled
 * fields or, for refused input, require a non-empty error text. The last test makes real file
 * system entries in a scratch folder under the working directory and compares the whole refusal
 * message for each.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/app.h"

namespace {

// Takes args by value because it puts a program name in front, as in a real argv; the caller's row
// stays unchanged.
bool Parse(std::vector<const char*> args, RunOptions& options, std::string& error) {
  args.insert(args.begin(), "veldview");
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(CommandLine, NoArgumentsChangeNothing) {
  RunOptions options;
  std::string error;
  ASSERT_TRUE(Parse({}, options, error));
  EXPECT_TRUE(options.levelSwp.empty());
  EXPECT_EQ(options.frames, -1);
  EXPECT_TRUE(options.screenshotPath.empty());
  EXPECT_FALSE(options.cameraGiven);
}

TEST(CommandLine, AllOptions) {
  RunOptions options;
  std::string error;
  // Four camera numbers are a position and a yaw: "1,-2.5,3,90" gives (1, -2.5, 3) and 90, and
  // with no fifth number pitchGiven stays false.
  ASSERT_TRUE(Parse({"--frames", "20", "--screenshot", "out.png", "--camera", "1,-2.5,3,90",
                     "levels/alpha-130.swp"},
                    options, error))
      << error;
  EXPECT_EQ(options.levelSwp, "levels/alpha-130.swp");
  EXPECT_EQ(options.frames, 20);
  EXPECT_EQ(options.screenshotPath, "out.png");
  EXPECT_TRUE(options.cameraGiven);
  EXPECT_EQ(options.cameraPos, Vector3(1, -2.5f, 3));
  EXPECT_TRUE(options.yawGiven);
  EXPECT_FLOAT_EQ(options.cameraYaw, 90);
  EXPECT_FALSE(options.pitchGiven);

  EXPECT_FALSE(options.hideHelp);
  ASSERT_TRUE(Parse({"--hide-help"}, options, error));
  EXPECT_TRUE(options.hideHelp);

  // The value starts after the first '=', so "a=b.png" keeps its own. --frames was already set in
  // this RunOptions by an earlier call; only a repeat within one call is refused.
  ASSERT_TRUE(Parse({"--frames=7", "--screenshot=a=b.png", "--camera=1,2,3"}, options, error))
      << error;
  EXPECT_EQ(options.frames, 7);
  EXPECT_EQ(options.screenshotPath, "a=b.png");
  EXPECT_EQ(options.cameraPos, Vector3(1, 2, 3));

  // After "--" a word with a leading dash is the level path, not an option.
  ASSERT_TRUE(Parse({"--camera", "0,0,0,10,-20", "--", "-odd.swp"}, options, error));
  EXPECT_FLOAT_EQ(options.cameraPitch, -20);
  EXPECT_EQ(options.levelSwp, "-odd.swp");
}

TEST(CommandLine, BadArgumentsAreRefused) {
  // A camera takes three to five numbers, so two and six are both refused. The twenty-digit frame
  // count is too large even for 64 bits.
  const std::vector<std::vector<const char*>> bad = {{"--frames"},
                                                     {"--frames", "0"},
                                                     {"--frames", "-3"},
                                                     {"--frames", "2x"},
                                                     {"--frames", "99999999999999999999"},
                                                     {"--screenshot"},
                                                     {"--screenshot", ""},
                                                     {"--camera", "1,2"},
                                                     {"--camera", "1,2,3,4,5,6"},
                                                     {"--camera", "1,2,nan"},
                                                     {"--camera", "1,,3"},
                                                     {"--camera", "1,2,3,"},
                                                     {"--bogus"},
                                                     {"--bogus=1"},
                                                     {"--hide-help=yes"},
                                                     {"--frames=1", "--frames", "2"},
                                                     {"--frames="},
                                                     {"a.swp", "b.swp"}};
  // Fresh options and error for each row, so a message left by one row cannot pass for the next.
  for (const auto& args : bad) {
    RunOptions options;
    std::string error;
    EXPECT_FALSE(Parse(args, options, error)) << args.front();
    EXPECT_FALSE(error.empty());
  }
}

// A level named on the command line that is not a file to read says what it is.
TEST(CommandLine, ALevelFileThatIsNotARegularFileSaysWhatItIs) {
  const std::string folder = "vvlevelfile";
  // Leftovers of a run that stopped early would make mkfifo fail on the existing name.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder + "/dir-130.swp");
  // An ordinary blocking open of a pipe without a writer would hang here instead of failing.
  ASSERT_EQ(mkfifo((folder + "/pipe-130.swp").c_str(), 0600), 0);
  std::ofstream(folder + "/good-130.swp") << "x";
  std::ofstream(folder + "/level.grf") << std::string("\xbe\xba\xce\x0a", 4) << "rest";
  std::string error;
  EXPECT_TRUE(CheckLevelFile(folder + "/good-130.swp", error));
  const std::pair<std::string, std::string> cases[] = {
      {folder + "/none-130.swp", "No such file or directory"},
      {folder + "/dir-130.swp", "is a directory"},
      {folder + "/pipe-130.swp", "is a named pipe"},
      {"/dev/null", "is a device"},
      {folder + "/level.grf", "is a GRF archive, not an SWP texel store"},
  };
  // The error string is shared by the cases, so equality also shows that each message replaces the
  // last.
  for (const auto& [path, reason] : cases) {
    EXPECT_FALSE(CheckLevelFile(path, error)) << path;
    EXPECT_EQ(error, path + ": " + reason);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "test_files.h"
#include "ui/ui.h"

namespace {

class LogTest : public ::testing::Test {
 protected:
  // CTest runs the cases in parallel: each writes a log of its own.
  std::string pathText =
      std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".log";
  const char* path = pathText.c_str();
  void SetUp() override { ASSERT_TRUE(OpenLogFile(path)); }
  void TearDown() override { CloseLogFile(); }
};

TEST_F(LogTest, WritesTextUnchangedAndFlushesAtOnce) {
  const char* chosen = "C:\\games\\100%d\\alpha%s.swp";
  EXPECT_EQ(LogMessage("\nChosen '%s'", chosen), 0);
  // Flushed: readable while the file is still open.
  EXPECT_EQ(ReadFile(path), std::string("\nChosen '") + chosen + "'");
}

TEST_F(LogTest, LongTextIsCutTo1023Characters) {
  std::string longText(5000, 'x');
  LogMessage("%s", longText.c_str());
  EXPECT_EQ(ReadFile(path), std::string(1023, 'x'));
}

TEST_F(LogTest, NullFormatWritesNothing) {
  EXPECT_EQ(LogMessage(nullptr), 0);
  EXPECT_EQ(ReadFile(path), "");
}

TEST_F(LogTest, OpeningAgainTruncatesTheEarlierLog) {
  LogMessage("first run");
  ASSERT_TRUE(OpenLogFile(path));
  LogMessage("second");
  EXPECT_EQ(ReadFile(path), "second");
}

TEST(Log, WithoutAFileLoggingIsSilentlyOff) {
  CloseLogFile();
  EXPECT_EQ(gLogFile, nullptr);
  EXPECT_EQ(LogMessage("\nnothing %d", 1), 0);
  EXPECT_FALSE(OpenLogFile("no/such/dir/debuglog.txt"));
  EXPECT_EQ(LogMessage("\nstill nothing"), 0);
}

TEST(Log, DebugTraceNeverFormats) {
  // A format that would crash if it were used with these arguments.
  DebugTrace("%s %s %s %n", 1, 2.0, "three");
  SUCCEED();
}

}  // namespace

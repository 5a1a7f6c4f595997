/*
 * Drives the info and statistics text windows through a recording host, so that each case can read
 * back the text and caret without a real window. The fixture installs the host and empties
 * gInfoWnd around each case, because both outlive a test and a leftover window would be reused by
 * the next one. InfoPrint opens the window on demand, and ShowInfoWindow, TextWindowClosed and
 * InfoScrollToTop then change what later prints find.
 */
#include <gtest/gtest.h>

#include "ui/ui.h"

namespace {

class TextWindowTest : public ::testing::Test {
 protected:
  RecordingTextWindowHost host;
  void SetUp() override {
    gInfoWnd = nullptr;
    SetTextWindowHost(&host);
  }
  void TearDown() override {
    gInfoWnd = nullptr;
    SetTextWindowHost(nullptr);
  }
  RecordingTextWindow& Window(size_t i) { return *host.windows.at(i); }
};

TEST(CarriageReturns, AddedBeforeEveryLineFeed) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"", ""}, {"a", "a"}, {"a\nb", "a\r\nb"}, {"\n\n", "\r\n\r\n"}, {"x\n", "x\r\n"}};
  for (const Case& c : cases) EXPECT_EQ(WithCarriageReturns(c.in), c.out) << c.in;
}

TEST_F(TextWindowTest, InfoPrintOpensTheWindowOnceAndAppends) {
  InfoPrint("first\nsecond");
  // The window from the first print is reused, and nothing is put between the two texts: "second"
  // and " 50%" end up on one line.
  InfoPrint(" %d%%", 50);
  ASSERT_EQ(host.windows.size(), 1u);
  EXPECT_EQ(gInfoWnd, &Window(0));
  EXPECT_EQ(Window(0).text, "first\r\nsecond 50%");
}

TEST_F(TextWindowTest, ShowInfoWindowClearsTheText) {
  InfoPrint("old");
  ShowInfoWindow();
  InfoPrint("new");
  ASSERT_EQ(host.windows.size(), 1u);
  EXPECT_EQ(Window(0).text, "new");
}

TEST_F(TextWindowTest, CloseForgetsTheWindowAndTheNextPrintOpensAFreshOne) {
  InfoPrint("before close");
  TextWindowClosed(gInfoWnd);
  EXPECT_EQ(gInfoWnd, nullptr);
  InfoPrint("after");
  ASSERT_EQ(host.windows.size(), 2u);
  EXPECT_EQ(Window(1).text, "after");
}

TEST_F(TextWindowTest, LongTextIsPassedWhole) {
  std::string line(3000, 'v');
  InfoPrint("%s\n%s", line.c_str(), line.c_str());
  EXPECT_EQ(Window(0).text, line + "\r\n" + line);
}

TEST_F(TextWindowTest, ScrollToTopMovesTheCaretToOne) {
  ShowInfoWindow();
  InfoPrint("abc");
  InfoScrollToTop();
  EXPECT_EQ(Window(0).caret, 1u);
  // A null format leaves the text as it was.
  InfoPrint(nullptr);
  EXPECT_EQ(Window(0).text, "abc");
}

TEST_F(TextWindowTest, StatisticsWindowIsNeverOpened) {
  ClearStatsWindow();
  StatsPrint("\nFrame time: %.1fms", 1.0);
  EXPECT_EQ(gStatsWnd, nullptr);
  EXPECT_TRUE(host.windows.empty());
}

TEST_F(TextWindowTest, NoHostMeansNoWindow) {
  SetTextWindowHost(nullptr);
  InfoPrint("dropped");
  ShowInfoWindow();
  EXPECT_EQ(gInfoWnd, nullptr);
}

}  // namespace

/*
 * Checks the clock and the global counters, both of which keep state between calls, so each test
 * resets its own part first.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/core.h"

namespace {

TEST(Clock, FirstCallsReturnZeroAndDeltasNeverNegative) {
  ResetClock();
  EXPECT_EQ(TimeNow(), 0.0);
  EXPECT_EQ(FrameDelta(), 0.0);
  double previous = TimeNow();
  for (int i = 0; i < 1000; ++i) {
    double delta = FrameDelta();
    EXPECT_GE(delta, 0.0);
    // A generous bound that catches a delta measured from a wrong starting point without failing
    // on a slow machine.
    EXPECT_LT(delta, 0.5);
    double now = TimeNow();
    EXPECT_GE(now, previous);
    previous = now;
  }
}

TEST(Clock, FrameDeltaMeasuresTheTimeBetweenCalls) {
  ResetClock();
  // The first call after a reset returns 0 and only sets the mark from which the next one
  // measures.
  FrameDelta();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  double delta = FrameDelta();
  // One millisecond of slack below the 20 slept allows for differences between the two clocks.
  EXPECT_GE(delta, 0.019);
  EXPECT_GE(TimeNow(), delta);
}

TEST(Counters, FreshSummaryListsTheNineInRegistrationOrder) {
  ResetCounters();
  EXPECT_EQ(CounterSummary(),
            "\ngVisibleVerts: 0\ngVisibleTris: 0\ngRawRGBTexMem: 0\ngRawRGBATexMem: 0"
            "\ngNeighbourTriTex: 0\ngTex256: 0\ngTexOther: 0\ngVisibleDisplayLists: 0"
            "\ngTotalTris: 0");
}

TEST(Counters, SummaryShowsCurrentValues) {
  ResetCounters();
  gTotalTris.value = 1234;
  gVisibleTris.value = -5;
  std::string summary = CounterSummary();
  EXPECT_NE(summary.find("\ngTotalTris: 1234"), std::string::npos);
  EXPECT_NE(summary.find("\ngVisibleTris: -5"), std::string::npos);
  // The counters are global, so the test's values must not outlive it.
  ResetCounters();
  EXPECT_EQ(gTotalTris.value, 0);
}

}  // namespace

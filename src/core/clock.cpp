/*
 * Measures seconds from a start point set by the first TimeNow call; FrameDelta subtracts
 * successive readings, and its own first call may start the clock.
 */
#include <chrono>

#include "core/core.h"

namespace {

using Clock = std::chrono::steady_clock;

bool gClockStarted = false;
Clock::time_point gClockStart;
bool gDeltaStarted = false;
double gPreviousTime = 0;

}  // namespace

double TimeNow() {
  if (!gClockStarted) {
    gClockStarted = true;
    gClockStart = Clock::now();
    return 0;
  }
  return std::chrono::duration<double>(Clock::now() - gClockStart).count();
}

double FrameDelta() {
  if (!gDeltaStarted) {
    gDeltaStarted = true;
    gPreviousTime = TimeNow();
    return 0;
  }
  double now = TimeNow();
  // The clock is steady, so this is never negative.
  double delta = now - gPreviousTime;
  gPreviousTime = now;
  return delta;
}

void ResetClock() {
  gClockStarted = false;
  gDeltaStarted = false;
  gPreviousTime = 0;
}

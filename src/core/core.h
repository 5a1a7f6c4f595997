// The seconds clock, the named statistics counters, and work spread over threads.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The version the programs show (--version): the project's, as CMakeLists.txt gives it.
constexpr const char* kVersionNumber = "0.0";

// Seconds since the first call (which returns 0), on a monotonic clock.
double TimeNow();
// Seconds since the previous call (the first call returns 0).
double FrameDelta();
// Forgets both first calls, so the next TimeNow and FrameDelta start again at 0 (tests).
void ResetClock();

// Starts frames no faster than the screen refreshes, for drivers that do not wait for the
// refresh when the buffers are swapped (on those that do, the wait is already over). Times are
// seconds of one monotonic clock.
class FramePacer {
 public:
  // Frames per second of the screen; a rate that is not positive (unknown) counts as 60.
  explicit FramePacer(double refreshRate);
  // Seconds to wait at time now before the next frame may start; 0 when it may start now.
  double Wait(double now) const;
  // The frame started at now. Its slot follows the previous slot by one refresh interval, so
  // frames that start a little late do not slow the rate; a frame later than a whole interval
  // begins the count again.
  void FrameStarted(double now);

  double interval;
  bool started = false;
  double slot = 0;  // when the last frame was due
};

class StatCounter {
 public:
  const char* name;
  int value;

  // Registers the counter in gStatCounters with value 0.
  explicit StatCounter(const char* counterName);
  StatCounter(const StatCounter&) = delete;
  StatCounter& operator=(const StatCounter&) = delete;
};

// The registered counters in registration order.
std::vector<StatCounter*>& StatCounters();

extern StatCounter gVisibleVerts;
extern StatCounter gVisibleTris;
extern StatCounter gRawRGBTexMem;
extern StatCounter gRawRGBATexMem;
extern StatCounter gNeighbourTriTex;
extern StatCounter gTex256;
extern StatCounter gTexOther;
extern StatCounter gVisibleDisplayLists;
extern StatCounter gTotalTris;

// One "\n%s: %d" line per registered counter, in registration order.
std::string CounterSummary();
// Sets every counter back to 0 (tests).
void ResetCounters();

// Runs job(k) for every k below count on the calling thread and up to threads - 1 more (no more
// than the machine has cores), each k once, in no fixed order; returns when all are done.
void RunInParallel(size_t count, size_t threads, const std::function<void(size_t)>& job);

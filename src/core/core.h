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

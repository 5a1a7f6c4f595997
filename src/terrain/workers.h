// Threads of the height field rebuild, started once and parked between rebuilds (internal to the
// terrain).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// The threads a rebuild wants: gRebuildThreads, or with 0 one per core up to eight.
size_t RebuildThreads();

// How many threads can run a job at the same time, at most wanted (the calling thread counts
// as one): workers are started as needed, and fewer are answered when no more can be had.
size_t ThreadsToBeHad(size_t wanted);

// Runs job(i) for every i below count, each on its own thread and all at the same time (so the
// parts may wait for each other), the calling thread taking i = 0; returns when all are done.
// count must not exceed what ThreadsToBeHad answered. A part that fails (an allocation failure,
// any exception) ends its own thread's share only; once every part has ended, the first
// failure is thrown again on the calling thread. Parts that wait for each other must therefore
// stop waiting for a part that failed (StepBarrier).
void RunTogether(size_t count, const std::function<void(size_t)>& job);

// Called as each part of a threaded job of the rebuild starts ("measure", "pick", "smooth"),
// with the part's index; null but in tests, which make a part fail through it.
extern void (*gRebuildPartHook)(const char* job, size_t part);
inline void RebuildPartStarts(const char* job, size_t part) {
  if (gRebuildPartHook) gRebuildPartHook(job, part);
}

// A barrier for the parts of one job that a failing part breaks, so that no part waits for it
// for ever: ArriveAndWait is true when every part arrived, false once the barrier is broken.
class StepBarrier {
 public:
  explicit StepBarrier(size_t parts) : parts_(parts) {}

  bool ArriveAndWait() {
    std::unique_lock lock(mutex_);
    if (broken_) return false;
    const uint64_t phase = phase_;
    if (++arrived_ == parts_) {
      arrived_ = 0;
      ++phase_;
      changed_.notify_all();
      return true;
    }
    changed_.wait(lock, [&] { return broken_ || phase_ != phase; });
    return !broken_;
  }
  void Break() {
    {
      std::lock_guard lock(mutex_);
      broken_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  const size_t parts_;
  size_t arrived_ = 0;
  uint64_t phase_ = 0;
  bool broken_ = false;
};

// A short wait in a loop that polls memory another thread writes: the processor's pause at
// first, then the rest of the time slice given away.
inline void Relax(uint32_t spins) {
  if (spins < 4096) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  } else {
    std::this_thread::yield();
  }
}

// Waits until counter holds at least value; what was written before the store that made it so
// is then seen.
inline void WaitUntilAtLeast(const std::atomic<int32_t>& counter, int32_t value) {
  for (uint32_t spins = 0; counter.load(std::memory_order_acquire) < value; ++spins) Relax(spins);
}

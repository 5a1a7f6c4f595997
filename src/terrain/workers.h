// Threads of the height field rebuild, started once and parked between rebuilds (internal to the
// terrain).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

// The threads a rebuild wants: gRebuildThreads, or with 0 one per core up to eight.
size_t RebuildThreads();

// How many threads can run a job at the same time, at most wanted (the calling thread counts
// as one): workers are started as needed, and fewer are answered when no more can be had.
size_t ThreadsToBeHad(size_t wanted);

// Runs job(i) for every i below count, each on its own thread and all at the same time (so the
// parts may wait for each other), the calling thread taking i = 0; returns when all are done.
// count must not exceed what ThreadsToBeHad answered.
void RunTogether(size_t count, const std::function<void(size_t)>& job);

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

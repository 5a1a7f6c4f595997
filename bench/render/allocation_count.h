// Heap allocations counted by replacing malloc and its family and operator new: every allocation
// of the program, its libraries and the GL driver on every thread.
#pragma once

#include <cstdint>

class AllocationCount {
 public:
  uint64_t throughNew = 0;      // operator new on the thread that started counting
  uint64_t onMainThread = 0;    // malloc and its family there (the GL driver's)
  uint64_t onOtherThreads = 0;  // malloc and operator new on every other thread
};

// Starts counting from zero on the calling thread.
void StartCountingAllocations();
// Stops counting; the allocations since the start.
AllocationCount StopCountingAllocations();

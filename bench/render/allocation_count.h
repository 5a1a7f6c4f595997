// Heap allocations counted by replacing malloc and its family (and through them operator new):
// every allocation of the program, its libraries and the GL driver on every thread.
#pragma once

#include <cstdint>

class AllocationCount {
 public:
  uint64_t onMainThread = 0;  // the thread that started counting
  uint64_t onOtherThreads = 0;
};

// Starts counting from zero on the calling thread.
void StartCountingAllocations();
// Stops counting; the allocations since the start.
AllocationCount StopCountingAllocations();

// malloc, calloc, realloc, the aligned allocations and free of the C library, counted on their
// way through. The executable's definitions take the place of the C library's for every shared
// library too.
#include "allocation_count.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <new>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {

std::atomic<bool> gCounting{false};
pthread_t gMainThread;
std::atomic<uint64_t> gMain{0}, gOthers{0}, gNew{0};

// A debugger finds where counted allocations come from with a breakpoint on these.
extern "C" __attribute__((noinline)) void CountedOnMainThread() {
  asm volatile("");
}
extern "C" __attribute__((noinline)) void CountedNewOnMainThread() {
  asm volatile("");
}

void Count() {
  if (!gCounting.load(std::memory_order_relaxed)) return;
  if (pthread_equal(pthread_self(), gMainThread)) {
    gMain.fetch_add(1, std::memory_order_relaxed);
    CountedOnMainThread();
  } else {
    gOthers.fetch_add(1, std::memory_order_relaxed);
  }
}

}  // namespace

void StartCountingAllocations() {
  gMainThread = pthread_self();
  gMain = 0;
  gOthers = 0;
  gNew = 0;
  gCounting = true;
}

AllocationCount StopCountingAllocations() {
  gCounting = false;
  AllocationCount count;
  count.onMainThread = gMain;
  count.onOtherThreads = gOthers;
  count.throughNew = gNew;
  return count;
}

extern "C" {

void* malloc(size_t size) {
  Count();
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  Count();
  return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) {
  Count();
  return __libc_realloc(pointer, size);
}

void free(void* pointer) {
  __libc_free(pointer);
}

void* memalign(size_t alignment, size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  Count();
  void* pointer = __libc_memalign(alignment, size);
  if (!pointer) return ENOMEM;
  *result = pointer;
  return 0;
}

}  // extern "C"

// operator new of the C++ code (the program's own and the C++ libraries'), counted apart from
// the driver's malloc calls on the main thread.
void* operator new(size_t size) {
  if (gCounting.load(std::memory_order_relaxed)) {
    if (pthread_equal(pthread_self(), gMainThread)) {
      gNew.fetch_add(1, std::memory_order_relaxed);
      CountedNewOnMainThread();
    } else {
      gOthers.fetch_add(1, std::memory_order_relaxed);
    }
  }
  void* pointer = __libc_malloc(size == 0 ? 1 : size);
  if (!pointer) throw std::bad_alloc();
  return pointer;
}

void* operator new[](size_t size) {
  return operator new(size);
}

void operator delete(void* pointer) noexcept {
  __libc_free(pointer);
}

void operator delete[](void* pointer) noexcept {
  __libc_free(pointer);
}

void operator delete(void* pointer, size_t) noexcept {
  __libc_free(pointer);
}

void operator delete[](void* pointer, size_t) noexcept {
  __libc_free(pointer);
}

#include "terrain/workers.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <vector>

#include "terrain/terrain.h"

namespace {

// Workers wait for the next job by polling for this long before they sleep: the parts of one
// rebuild follow each other closely, and waking a sleeping thread costs more than a part.
constexpr std::chrono::microseconds kPollTime(100);

class WorkerPool {
 public:
  ~WorkerPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  size_t ThreadsToBeHad(size_t wanted) {
    std::lock_guard lock(mutex_);
    while (workers_.size() + 1 < wanted && !exhausted_) {
      try {
        workers_.emplace_back(&WorkerPool::Work, this, workers_.size() + 1,
                              generation_.load(std::memory_order_relaxed));
      } catch (const std::system_error&) {
        exhausted_ = true;  // no more threads to be had: the jobs are cut for fewer
      }
    }
    return std::max<size_t>(1, std::min(wanted, workers_.size() + 1));
  }

  void Run(size_t count, const std::function<void(size_t)>& job) {
    if (count <= 1) {
      job(0);
      return;
    }
    std::lock_guard running(running_);
    {
      std::lock_guard lock(mutex_);
      job_ = &job;
      count_ = count;
      failure_ = nullptr;
      unfinished_.store(static_cast<int32_t>(count - 1), std::memory_order_relaxed);
      generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    try {
      job(0);
    } catch (...) {
      KeepFailure(std::current_exception());
    }
    // The workers still hold the job: it stays until the last of them is done with it.
    for (uint32_t spins = 0; unfinished_.load(std::memory_order_acquire) != 0; ++spins) {
      Relax(spins);
    }
    std::exception_ptr failure;
    {
      std::lock_guard lock(mutex_);
      failure.swap(failure_);
    }
    if (failure) std::rethrow_exception(failure);
  }

 private:
  std::mutex running_;  // one job at a time
  std::mutex mutex_;    // guards the fields below but for the atomics
  std::condition_variable wake_;
  std::vector<std::thread> workers_;
  bool exhausted_ = false;
  bool stopping_ = false;
  const std::function<void(size_t)>* job_ = nullptr;
  size_t count_ = 0;
  std::exception_ptr failure_;           // the first part of the current job that failed
  std::atomic<uint64_t> generation_{0};  // jobs started
  std::atomic<int32_t> unfinished_{0};   // workers still in the current job

  void KeepFailure(std::exception_ptr failure) {
    std::lock_guard lock(mutex_);
    if (!failure_) failure_ = std::move(failure);
  }

  // Worker index, started when generation_ was seen: the next job is the first it may take.
  void Work(size_t index, uint64_t seen) {
    for (;;) {
      const auto start = std::chrono::steady_clock::now();
      for (uint32_t spins = 0; generation_.load(std::memory_order_acquire) == seen; ++spins) {
        if (spins % 64 == 63 && std::chrono::steady_clock::now() - start > kPollTime) break;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
      }
      const std::function<void(size_t)>* job;
      size_t count;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(
            lock, [&] { return stopping_ || generation_.load(std::memory_order_relaxed) != seen; });
        if (stopping_) return;
        seen = generation_.load(std::memory_order_relaxed);
        job = job_;
        count = count_;
      }
      // A job for fewer threads leaves this one out; it cannot miss a job it is part of, as the
      // next job starts only when every part of this one is done.
      if (index < count) {
        // An exception leaving the thread would end the program.
        try {
          (*job)(index);
        } catch (...) {
          KeepFailure(std::current_exception());
        }
        unfinished_.fetch_sub(1, std::memory_order_release);
      }
    }
  }
};

// Made on first use, so it is destroyed (its workers joined) before the grids it works on.
WorkerPool& Pool() {
  static WorkerPool pool;
  return pool;
}

}  // namespace

void (*gRebuildPartHook)(const char* job, size_t part) = nullptr;

size_t RebuildThreads() {
  constexpr size_t kMostThreads = 8;
  if (gRebuildThreads > 0) return static_cast<size_t>(gRebuildThreads);
  return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMostThreads);
}

size_t ThreadsToBeHad(size_t wanted) {
  return wanted <= 1 ? 1 : Pool().ThreadsToBeHad(wanted);
}

void RunTogether(size_t count, const std::function<void(size_t)>& job) {
  Pool().Run(count, job);
}

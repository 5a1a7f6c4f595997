// Work spread over a few threads for the steps of a load or an export whose parts are independent.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "core/core.h"

namespace {

// What the threads of one call share. A helper that starts after all the work is taken only
// looks at the counter and leaves: the caller never waits for a thread that has nothing to do,
// which on a busy machine may not get a processor for a while.
class SharedWork {
 public:
  explicit SharedWork(size_t total) : count(total) {}

  const size_t count;
  std::atomic<size_t> next{0};
  const std::function<void(size_t)>* job = nullptr;  // valid while done < count
  std::mutex mutex;
  std::condition_variable finished;
  size_t done = 0;

  void Work() {
    for (size_t k = next++; k < count; k = next++) {
      (*job)(k);
      std::lock_guard<std::mutex> lock(mutex);
      if (++done == count) finished.notify_all();
    }
  }
};

// Helper threads started on first use and parked between calls: starting threads for every
// call costs more than a small job. A call posts its work once per helper it wants; a parked
// helper takes the oldest post. Never destroyed, so that parked threads outlive nothing they use.
class HelperPool {
 public:
  void Post(const std::shared_ptr<SharedWork>& work, size_t helpers) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < helpers; ++i) posts_.push_back(work);
    while (threads_ - busy_ < posts_.size() && threads_ < kMaxHelpers) {
      ++threads_;
      ++busy_;  // counted as busy until it parks
      std::thread([this] { Run(); }).detach();
    }
    wake_.notify_all();
  }

 private:
  static constexpr size_t kMaxHelpers = 64;

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      --busy_;
      wake_.wait(lock, [&] { return !posts_.empty(); });
      ++busy_;
      std::shared_ptr<SharedWork> work = std::move(posts_.front());
      posts_.pop_front();
      lock.unlock();
      work->Work();
      work.reset();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<SharedWork>> posts_;
  size_t threads_ = 0;
  size_t busy_ = 0;
};

HelperPool& Helpers() {
  static HelperPool* pool = new HelperPool();
  return *pool;
}

// The processors this process may run on (its affinity), which taskset or a container may
// make fewer than the machine's.
size_t UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<size_t>(count);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

void RunInParallel(size_t count, size_t threads, const std::function<void(size_t)>& job) {
  if (count == 0) return;
  auto shared = std::make_shared<SharedWork>(count);
  shared->job = &job;
  static const size_t cores = UsableCores();
  size_t helpers = std::min({count, threads, cores});
  if (helpers > 1) Helpers().Post(shared, helpers - 1);
  shared->Work();
  std::unique_lock<std::mutex> lock(shared->mutex);
  shared->finished.wait(lock, [&] { return shared->done == count; });
}

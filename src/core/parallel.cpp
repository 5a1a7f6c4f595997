// Work spread over a few threads for the steps of a load or an export whose parts are independent.
#include <algorithm>
#include <atomic>
#include <condition_variable>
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

}  // namespace

void RunInParallel(size_t count, size_t threads, const std::function<void(size_t)>& job) {
  if (count == 0) return;
  auto shared = std::make_shared<SharedWork>(count);
  shared->job = &job;
  size_t cores = std::max(1u, std::thread::hardware_concurrency());
  size_t helpers = std::min({count, threads, cores});
  for (size_t i = 1; i < helpers; ++i) {
    std::thread([shared] { shared->Work(); }).detach();
  }
  shared->Work();
  std::unique_lock<std::mutex> lock(shared->mutex);
  shared->finished.wait(lock, [&] { return shared->done == count; });
}

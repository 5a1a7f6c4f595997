// Work spread over a few threads for the steps of a load or an export whose parts are independent.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "core/core.h"

void RunInParallel(size_t count, size_t threads, const std::function<void(size_t)>& job) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k = next++; k < count; k = next++) job(k);
  };
  size_t cores = std::max(1u, std::thread::hardware_concurrency());
  size_t helpers = std::min({count, threads, cores});
  std::vector<std::thread> started;
  for (size_t i = 1; i < helpers; ++i) started.emplace_back(work);
  work();
  for (std::thread& thread : started) thread.join();
}

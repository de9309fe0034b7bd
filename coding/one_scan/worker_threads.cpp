/*
 * Spreads one job over the calling thread and new ones, holding back what a worker throws until
 * all have finished.
 */
#include "coding/one_scan/worker_threads.h"

#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace morvane {

void RunOnThreads(unsigned threads, const std::function<void(unsigned worker)>& job) {
  std::vector<std::exception_ptr> failed(threads);
  auto run = [&](unsigned worker) {
    try {
      job(worker);
    } catch (...) {
      failed[worker] = std::current_exception();
    }
  };
  {
    // The jthreads join at this block's closing brace, so `failed` is read only once no worker can
    // write it.
    std::vector<std::jthread> workers;
    workers.reserve(threads);
    for (unsigned t = 1; t < threads; ++t) {
      try {
        workers.emplace_back(run, t);
      } catch (const std::system_error&) {
        break;
      }
    }
    run(0);
  }
  for (const std::exception_ptr& failure : failed)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace morvane

#include "threads/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace morvane {
namespace {

// Runs a job on `threads` and returns how often each worker number ran.
std::vector<int> WorkersRun(unsigned threads) {
  std::vector<std::atomic<int>> runs(threads + 1);
  RunOnThreads(threads, [&](unsigned worker) { ++runs[std::min(worker, threads)]; });
  std::vector<int> counts;
  for (const std::atomic<int>& count : runs) counts.push_back(count);
  return counts;
}

TEST(WorkerThreadsTest, EachWorkerRunsOnceWhateverTheThreadsBefore) {
  // Threads kept from a larger job must not join a smaller one, nor miss a
  // larger one.
  for (const unsigned threads : {1u, 6u, 3u, 12u, 12u, 2u}) {
    SCOPED_TRACE(threads);
    std::vector<int> expected(threads, 1);
    expected.push_back(0);  // no worker past the last
    EXPECT_EQ(WorkersRun(threads), expected);
  }
}

TEST(WorkerThreadsTest, CallsFromSeveralThreadsAtOnceAllRun) {
  StartWorkerThreads(4);
  std::atomic<int> total{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < 6; ++c)
    callers.emplace_back([&] {
      for (int k = 0; k < 20; ++k) RunOnThreads(4, [&](unsigned) { ++total; });
    });
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(total, 6 * 20 * 4);
}

TEST(WorkerThreadsTest, AWorkersExceptionReachesTheCallerAfterAllHaveReturned) {
  std::atomic<int> returned{0};
  EXPECT_THROW(RunOnThreads(5,
                            [&](unsigned worker) {
                              ++returned;
                              if (worker == 3) throw std::runtime_error("worker 3");
                            }),
               std::runtime_error);
  EXPECT_EQ(returned, 5);
  // The pool is still usable.
  EXPECT_EQ(WorkersRun(5), (std::vector<int>{1, 1, 1, 1, 1, 0}));
}

}  // namespace
}  // namespace morvane

#include "threads/worker_threads.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace morvane {
namespace {

using Job = std::function<void(unsigned worker)>;

// Threads kept from job to job: starting fifteen threads costs a few
// milliseconds, as much as a pass over a few megabytes.  They wait for
// work until the process ends, and are never joined.
class ThreadPool {
 public:
  // Makes sure `helpers` threads are running, as far as the system gives
  // them: it may have no thread or no memory left for another.  Returns how
  // many are.
  unsigned Grow(unsigned helpers) {
    for (;;) {
      // One at a time, so that a job can start with the threads there are.
      const std::lock_guard<std::mutex> guard(lock_);
      if (started_ >= helpers) return started_;
      try {
        std::thread(&ThreadPool::Serve, this, started_ + 1, generation_).detach();
      } catch (const std::system_error&) {
        return started_;
      } catch (const std::bad_alloc&) {
        return started_;
      }
      ++started_;
    }
  }

  // job(worker) for workers 1 to `workers` - 1 on the pool's threads, and
  // worker 0 on the calling one.  Returns false, having run nothing, while
  // another call is running.
  bool TryRun(unsigned workers, const Job& job) {
    std::unique_lock<std::mutex> exclusive(inUse_, std::try_to_lock);
    if (!exclusive.owns_lock()) return false;
    const unsigned helpers = workers > 1 ? Grow(workers - 1) : 0;
    {
      const std::lock_guard<std::mutex> guard(lock_);
      job_ = &job;
      workers_ = std::min(workers, helpers + 1);
      running_ = workers_ - 1;
      ++generation_;
    }
    wake_.notify_all();
    job(0);
    std::unique_lock<std::mutex> guard(lock_);
    finished_.wait(guard, [&] { return running_ == 0; });
    job_ = nullptr;
    return true;
  }

 private:
  // Takes part in the jobs after the generation `seen`, as worker `worker`.
  void Serve(unsigned worker, std::uint64_t seen) {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
      wake_.wait(guard, [&] { return generation_ != seen; });
      seen = generation_;
      if (worker >= workers_) continue;
      const Job& job = *job_;
      guard.unlock();
      job(worker);
      guard.lock();
      if (--running_ == 0) finished_.notify_one();
    }
  }

  std::mutex inUse_;  // held by the call that is running
  std::mutex lock_;
  std::condition_variable wake_, finished_;
  unsigned started_ = 0;
  const Job* job_ = nullptr;
  unsigned workers_ = 0;  // the current job's
  unsigned running_ = 0;  // its helpers not yet done
  std::uint64_t generation_ = 0;
};

// Never destroyed, as its threads outlive every static object.
ThreadPool& SharedPool() {
  static ThreadPool* const pool = [] {
#if defined(__GLIBC__)
    // The threads' heaps grow side by side.  glibc grows a thread's heap a
    // few pages at a time, each step changing the protection of its pages,
    // which holds every thread's page faults back; steps of 16 MB (address
    // space, not memory) make those stops rare.
    mallopt(M_TOP_PAD, 16 << 20);
#endif
    return new ThreadPool;
  }();
  return *pool;
}

// The job on threads of its own, for a call made while the pool is busy.
void RunOnNewThreads(unsigned threads, const Job& job) {
  std::vector<std::jthread> workers;
  workers.reserve(threads);
  for (unsigned t = 1; t < threads; ++t) {
    try {
      workers.emplace_back(job, t);
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  job(0);
}

}  // namespace

void RunOnThreads(unsigned threads, const std::function<void(unsigned worker)>& job) {
  std::vector<std::exception_ptr> failed(threads);
  const Job run = [&](unsigned worker) {
    try {
      job(worker);
    } catch (...) {
      failed[worker] = std::current_exception();
    }
  };
  if (!SharedPool().TryRun(threads, run)) RunOnNewThreads(threads, run);
  for (const std::exception_ptr& failure : failed)
    if (failure) std::rethrow_exception(failure);
}

void StartWorkerThreads(unsigned threads) {
  if (threads <= 1) return;
  // Where no thread or no memory is left for them, the pass starts them,
  // as far as it can.  Nothing may leave the thread: the program would end.
  try {
    std::thread([threads] {
      try {
        SharedPool().Grow(threads - 1);
      } catch (...) {
      }
    }).detach();
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace morvane

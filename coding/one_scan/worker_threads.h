// A job run on several threads at once, the caller's among them.
#pragma once

#include <functional>

namespace morvane {

// Runs job(worker) on up to `threads` threads, the calling one (worker 0)
// included, and returns once every one has returned; the workers are
// numbered from 0 up, without gaps.  A thread the system refuses is not
// started, so the job must give the same result on fewer threads, down to
// the calling one alone.  What a job throws is rethrown here, the first
// worker's first; the job tells the others to stop.
void RunOnThreads(unsigned threads, const std::function<void(unsigned worker)>& job);

}  // namespace morvane

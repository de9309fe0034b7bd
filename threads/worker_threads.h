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
//
// The threads are kept for the next call, so that a pass does not wait for
// threads to start; a call made while another runs starts its own.  A
// child forked after they started has none of them: it must not call this.
void RunOnThreads(unsigned threads, const std::function<void(unsigned worker)>& job);

// Starts the threads that RunOnThreads(threads, ...) will use, ahead of it,
// on a thread of its own: the caller goes on at once.
void StartWorkerThreads(unsigned threads);

}  // namespace morvane

#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "cli/files/signals.h"
#include "cli/files/wide_text.h"

namespace morvane::cli {
namespace {

// The handler runs on a thread of its own, which the lock keeps from
// deleting names while the main thread changes the list.
std::mutex pendingLock;
std::vector<std::wstring> pendingTemporaries;

// The holds that live (signals.h): the handler waits until none does.
std::mutex holdLock;
std::condition_variable holdsEnded;
int holds = 0;

// Ctrl+C, Ctrl+Break, the console closed, the user logging off, the system
// shutting down: the temporary files are removed, and the next handler, the
// system's own, ends the process as it would have.  The files are open with
// FILE_SHARE_DELETE, so the deletion takes effect as the process ends.
BOOL WINAPI RemovePending(DWORD) {
  {
    std::unique_lock held(holdLock);
    holdsEnded.wait(held, [] { return holds == 0; });
  }
  const std::lock_guard lock(pendingLock);
  for (const std::wstring& path : pendingTemporaries) DeleteFileW(path.c_str());
  return FALSE;
}

}  // namespace

void HandleSignals() {
  static const bool installed = SetConsoleCtrlHandler(RemovePending, TRUE);
  (void)installed;
}

void AddPendingTemporary(const char* path) {
  std::wstring wide = Widen(path);
  const std::lock_guard lock(pendingLock);
  pendingTemporaries.push_back(std::move(wide));
}

void WithdrawPendingTemporary(const char* path) {
  const std::wstring wide = Widen(path);
  const std::lock_guard lock(pendingLock);
  const auto found = std::find(pendingTemporaries.begin(), pendingTemporaries.end(), wide);
  if (found != pendingTemporaries.end()) pendingTemporaries.erase(found);
}

SignalHold::SignalHold() {
  const std::lock_guard lock(holdLock);
  ++holds;
}

SignalHold::~SignalHold() {
  {
    const std::lock_guard lock(holdLock);
    --holds;
  }
  holdsEnded.notify_all();
}

}  // namespace morvane::cli

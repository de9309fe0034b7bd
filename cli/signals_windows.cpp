#include <windows.h>

#include <mutex>
#include <string>

#include "cli/signals.h"
#include "cli/wide_text.h"

namespace morvane::cli {
namespace {

// The handler runs on a thread of its own, which the lock keeps from
// deleting a name that the main thread is changing.
std::mutex pendingLock;
std::wstring pendingTemporary;

// Ctrl+C, Ctrl+Break, the console closed, the user logging off, the system
// shutting down: the temporary file is removed, and the next handler, the
// system's own, ends the process as it would have.  The file is open with
// FILE_SHARE_DELETE, so the deletion takes effect as the process ends.
BOOL WINAPI RemovePending(DWORD) {
  const std::lock_guard lock(pendingLock);
  if (!pendingTemporary.empty()) DeleteFileW(pendingTemporary.c_str());
  return FALSE;
}

}  // namespace

void HandleSignals() {
  static const bool installed = SetConsoleCtrlHandler(RemovePending, TRUE);
  (void)installed;
}

void SetPendingTemporary(const char* path) {
  std::wstring wide = path ? Widen(path) : std::wstring();
  const std::lock_guard lock(pendingLock);
  pendingTemporary.swap(wide);
}

}  // namespace morvane::cli

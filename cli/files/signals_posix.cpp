#include "cli/files/signals.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <vector>

namespace morvane::cli {
namespace {

// The pending temporary files, one slot each.  A withdrawn slot is reused,
// never freed, so the handler can walk the list at any moment.
struct Slot {
  std::atomic<const char*> path{nullptr};
  Slot* next = nullptr;
};
std::atomic<Slot*> slots{nullptr};

extern "C" void RemovePendingAndReraise(int signal) {
  for (Slot* slot = slots.load(); slot != nullptr; slot = slot->next)
    if (const char* path = slot->path.load()) unlink(path);
  // SA_RESETHAND restored the default action: end as the signal would.
  raise(signal);
}

// Every signal whose default action ends the process and that a handler can
// catch.  SIGXFSZ is left out: it is ignored instead.
std::vector<int> TerminatingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                              SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                              SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

}  // namespace

void HandleSignals() {
  static const bool installed = [] {
    auto keepsDefault = [](int signal) {
      struct sigaction current {};
      return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL;
    };
    for (const int signal : TerminatingSignals()) {
      if (!keepsDefault(signal)) continue;
      struct sigaction removal {};
      removal.sa_handler = RemovePendingAndReraise;
      removal.sa_flags = static_cast<int>(SA_RESETHAND);
      sigemptyset(&removal.sa_mask);
      sigaction(signal, &removal, nullptr);
    }
    if (keepsDefault(SIGXFSZ)) std::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)installed;
}

void AddPendingTemporary(const char* path) {
  for (Slot* slot = slots.load(); slot != nullptr; slot = slot->next) {
    const char* free = nullptr;
    if (slot->path.compare_exchange_strong(free, path)) return;
  }
  Slot* slot = new Slot;
  slot->path.store(path);
  slot->next = slots.load();
  slots.store(slot);
}

void WithdrawPendingTemporary(const char* path) {
  for (Slot* slot = slots.load(); slot != nullptr; slot = slot->next) {
    const char* pending = path;
    if (slot->path.compare_exchange_strong(pending, nullptr)) return;
  }
}

}  // namespace morvane::cli

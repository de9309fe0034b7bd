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

// How many holds live, and the first signal that came during them.
std::atomic<int> holds{0};
std::atomic<int> heldSignal{0};

// The signals that the tool's own work raises: held, they would come back
// at once from the instruction that raised them.
bool IsOwnFault(int signal) {
  return signal == SIGILL || signal == SIGTRAP || signal == SIGABRT || signal == SIGBUS ||
         signal == SIGFPE || signal == SIGSEGV || signal == SIGSYS;
}

void RemovePendingAndEnd(int signal) {
  for (Slot* slot = slots.load(); slot != nullptr; slot = slot->next)
    if (const char* path = slot->path.load()) unlink(path);
  // The default action ends the process as the signal would have.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  raise(signal);
  // A signal blocked in this thread (it came to another) ends the process
  // once it is let through here.
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

extern "C" void OnTerminatingSignal(int signal) {
  if (holds.load() > 0 && !IsOwnFault(signal)) {
    int none = 0;
    heldSignal.compare_exchange_strong(none, signal);
    // The last hold may have ended meanwhile, too soon to see the signal.
    if (holds.load() > 0 || heldSignal.exchange(0) == 0) return;
  }
  RemovePendingAndEnd(signal);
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
      removal.sa_handler = OnTerminatingSignal;
      // A held signal returns from the handler: the call it broke goes on.
      removal.sa_flags = SA_RESTART;
      // While the handler removes the files, no other signal breaks in.
      sigfillset(&removal.sa_mask);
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

SignalHold::SignalHold() {
  holds.fetch_add(1);
}

SignalHold::~SignalHold() {
  if (holds.fetch_sub(1) != 1) return;
  if (const int signal = heldSignal.exchange(0); signal != 0) RemovePendingAndEnd(signal);
}

}  // namespace morvane::cli

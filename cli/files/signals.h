// How the tool meets signals.
//
// A signal that would end the tool first removes every named temporary
// file being written, and then ends the tool as it would have.  SIGXFSZ
// is ignored, so that a write past the file size limit (ulimit -f) fails
// with "File too large" and is reported like any other failed write.
#pragma once

namespace morvane::cli {

// Installs the handlers, once.  A signal the caller chose to ignore (nohup)
// stays ignored.
void HandleSignals();

// A temporary file that a signal removes from now until it is withdrawn.
// `path` must stay valid until then.  A batch holds one for each of its
// targets, so any number may be pending at once.  Called from one thread.
void AddPendingTemporary(const char* path);
void WithdrawPendingTemporary(const char* path);

// While one of these lives, a signal that would end the tool (other than
// one the tool's own fault raises, such as SIGSEGV) waits, whichever
// thread it comes to: it takes effect, as above, once the last hold ends.
// A batch holds signals while its files take their targets' places, so
// that a signal leaves either all of them replaced or none.  Holds nest;
// made and ended on one thread.
class SignalHold {
 public:
  SignalHold();
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;
};

}  // namespace morvane::cli

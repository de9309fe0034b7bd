// How the tool meets signals.
//
// A signal that would end the tool first removes the named temporary file
// being written, if any, and then ends the tool as it would have.  SIGXFSZ
// is ignored, so that a write past the file size limit (ulimit -f) fails
// with "File too large" and is reported like any other failed write.
#pragma once

namespace morvane::cli {

// Installs the handlers, once.  A signal the caller chose to ignore (nohup)
// stays ignored.
void HandleSignals();

// The temporary file that a signal removes: `path` until the next call, or
// none for nullptr.  `path` must stay valid until then.
void SetPendingTemporary(const char* path);

}  // namespace morvane::cli

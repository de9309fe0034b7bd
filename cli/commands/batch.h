// compress and decompress over every input of a run, all or nothing.
//
// Every input is read, checked and passed, and its result written to a
// temporary file beside its target (atomic_file.h), before any target is
// replaced.  When an input is refused or a target cannot be written, the
// problem is reported with its place and the batch goes on, to report
// every problem there is, but no target is replaced, no temporary file
// stays, and a folder that --output-dir made is removed again.
#pragma once

#include <ostream>

#include "cli/commands/run_options.h"

namespace morvane::cli {

// Runs `options.pass` over `options.jobs`; problems, --stats and their
// like go to `diagnostics`.  Returns the exit status: 0 done, 1 a problem.
int RunPasses(const Options& options, std::ostream& diagnostics);

}  // namespace morvane::cli

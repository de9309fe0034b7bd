// One run of morvane-cli: the command that the command line names.
#pragma once

#include <ostream>

#include "cli/command_line.h"

namespace morvane::cli {

// Runs the passes (batch.h), the check (check.h), the table (table.h) or
// the training (train.h).
// Diagnostics and --stats go to `diagnostics`.  Returns the exit status.
int Run(const Options& options, std::ostream& diagnostics);

}  // namespace morvane::cli

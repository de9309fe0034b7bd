// morvane-cli train: a table chosen for the user's own scripts (see
// training/trainer.h), written in the form `table` writes, and what it
// saves beside the built-in rows, measured by the pass.
#pragma once

#include <ostream>

#include "cli/commands/run_options.h"

namespace morvane::cli {

// Trains on options.inputs and writes the table to standard output or
// `options.output`; the figures go to `diagnostics` when the table goes
// to standard output, else to standard output.  Returns the exit status:
// 0 done, 1 an input that cannot be read or is refused, nothing worth a
// row, or an output that cannot be written.
int RunTrain(const Options& options, std::ostream& diagnostics);

}  // namespace morvane::cli

// morvane-cli check: every place where the default compress, then
// decompress, would not give a text back as it was.
//
// Each input is read as the passes read it, run through both passes, and
// compared with what comes back, line by line (line_diff.h).  Standard
// output gets one line for each place, "FILE:LINE:COLUMN: "MAN" comes
// back as "man"", and a summary that tells how many files could not be
// read or were refused; --json gives the same as JSON Lines, -q nothing.
// With a budget, each line or file of the compressed text over it is one
// more finding.
#pragma once

#include <ostream>

#include "cli/commands/run_options.h"

namespace morvane::cli {

// Returns the exit status as diff and cmp have it: 0 every text comes back
// as it was and fits its budgets, 1 some text would not or is over a
// budget, 2 trouble (a file that cannot be read, a refused input, standard
// output that cannot be written); problems go to `diagnostics`.
int RunCheck(const Options& options, std::ostream& diagnostics);

}  // namespace morvane::cli

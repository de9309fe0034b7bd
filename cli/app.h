// One run of morvane-cli: read, check, run the pass, write.
#pragma once

#include <ostream>

#include "cli/command_line.h"

namespace morvane::cli {

// Reads standard input or the named file and writes standard output or the
// named file.  Diagnostics and --stats go to `diagnostics`.  Returns the
// exit status: 0 done, 1 input refused or a file that cannot be read or
// written, in which case no output file was created or changed.
int Run(const Options& options, std::ostream& diagnostics);

}  // namespace morvane::cli

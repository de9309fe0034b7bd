// The manual page's SYNOPSIS and OPTIONS, in roff, from the option table.
#pragma once

#include <ostream>

namespace morvane::cli {

// One .SY block for each subcommand, and one for the program's own options.
void WriteManualSynopsis(std::ostream& out);

// A .TP paragraph for each option, in the table's order.
void WriteManualOptions(std::ostream& out);

}  // namespace morvane::cli

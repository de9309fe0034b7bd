// What a synopsis of a subcommand lists, shared by the usage that a usage
// error shows and the manual page's SYNOPSIS.
#pragma once

#include <vector>

#include "cli/options/option_table.h"

namespace morvane::cli {

// One bracketed item of a synopsis: an option, or options that exclude each
// other as alternatives.
using SynopsisItem = std::vector<const OptionEntry*>;

// The items of a subcommand in the table's order.  The options that also
// stand before a subcommand, such as --help, are left to a line of their own.
std::vector<SynopsisItem> SynopsisOf(Scope scope);

}  // namespace morvane::cli

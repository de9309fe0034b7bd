// The bash completion's tables of subcommands, options and their values,
// from the option table.
#pragma once

#include <ostream>

namespace morvane::cli {

void WriteCompletionTables(std::ostream& out);

}  // namespace morvane::cli

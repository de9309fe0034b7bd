// Where each input's result goes, and the names that must not meet: two
// inputs that are one file, an output that is also an input (other than
// the file --in-place rewrites), two outputs that are one file, a report
// over an input or an output.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/commands/run_options.h"

namespace morvane::cli {

// The jobs of `options`: its inputs (standard input where none is named),
// each with the target that -o, --in-place or --output-dir gives it.
std::vector<Job> PlanJobs(const Options& options);

// The first clash between the names of `options.jobs` and `options.report`,
// as a usage error's message, or nothing.  Names are compared by the files
// they lead to, and by their paths where there is no file yet.
std::optional<std::string> FindNameClash(const Options& options);

}  // namespace morvane::cli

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

// Whether `name` leads to a folder, through a symbolic link too.
bool IsFolder(const std::string& name);

// The jobs of `options`: its inputs (standard input where none is named),
// each with the target that -o, --in-place or --output-dir gives it.  With
// -r, a folder stands for the regular files below it, sorted by their paths
// below it, byte by byte; names that start with a dot and links to folders
// are left out.  Their targets below --output-dir keep those paths.  Throws
// Failure for a folder that cannot be read.
std::vector<Job> PlanJobs(const Options& options);

// The first clash between the names of `options.jobs` and `options.report`,
// as a usage error's message, or nothing.  Names are compared by the files
// they lead to, and by their paths where there is no file yet.
std::optional<std::string> FindNameClash(const Options& options);

}  // namespace morvane::cli

// The command line of morvane-cli, parsed with CLI11.
#pragma once

#include <optional>
#include <string>

#include "cli/commands/run_options.h"

namespace morvane::cli {

// Either options to run with, or what to print and the status to exit with
// (help, version, or a usage error with status 2).
struct CommandLine {
  std::optional<Options> options;
  int exitStatus = 0;
  std::string standardOutput;
  std::string standardError;
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace morvane::cli

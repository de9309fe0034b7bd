// What the tool takes from the system it starts on: its arguments, and the
// standard error stream its messages go to.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace morvane::cli {

struct Process {
  std::vector<std::string> arguments;  // UTF-8, the program's name first
  std::ostream& diagnostics;           // standard error
};

// Readies the process for a run: signal handling (signals.h) and binary
// standard streams where the system has any other kind.  Call once, first.
Process StartProcess(int argc, char** argv);

}  // namespace morvane::cli

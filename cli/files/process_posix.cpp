#include "cli/files/process.h"

#include <iostream>

#include "cli/files/signals.h"

namespace morvane::cli {

// Arguments and file names are bytes here, passed on as they came.
Process StartProcess(int argc, char** argv) {
  HandleSignals();
  return {std::vector<std::string>(argv, argv + argc), std::cerr};
}

}  // namespace morvane::cli

// A failure that ends the run with status 1: a file that cannot be read or
// written.  The message names the file and gives the system's reason.
#pragma once

#include <stdexcept>
#include <string>

namespace morvane::cli {

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "cannot <action> <what>: <reason of errno>".
[[noreturn]] void ThrowSystemFailure(const std::string& action, const std::string& what, int error);

}  // namespace morvane::cli

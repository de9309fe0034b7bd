/*
 * Turns an errno value that the caller has saved into a thrown Failure.
 */
#include "cli/files/file_failure.h"

#include <cstring>

namespace morvane::cli {

void ThrowSystemFailure(const std::string& action, const std::string& what, int error) {
  throw Failure("cannot " + action + " " + what + ": " + std::strerror(error));
}

}  // namespace morvane::cli

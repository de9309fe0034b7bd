#include "cli/files/wildcards.h"

namespace morvane::cli {

// The shell has matched them already; what is left is a name.
std::vector<std::string> ExpandOperand(const std::string& operand) {
  return {operand};
}

}  // namespace morvane::cli

// The message for whatever stopped the work on one input.
#pragma once

#include <string>

namespace morvane::cli {

// To be called inside a catch block: "morvane-cli: NAME:LINE:COLUMN: ..."
// for a refused text, named `inputName`; "morvane-cli: " and the reason
// for a file that cannot be read or written, memory that ran out, or any
// other failure.  Ends with a line break.
std::string DescribeCaughtException(const std::string& inputName);

}  // namespace morvane::cli

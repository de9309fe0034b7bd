// The name of the standard streams on a command line.
#pragma once

namespace morvane::cli {

// "-" names standard input, as FILE and as the argument of -o.
inline constexpr const char* kStandardStream = "-";

}  // namespace morvane::cli

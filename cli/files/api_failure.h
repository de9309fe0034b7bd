// Windows only: failures of the Windows API, told in the system's words.
#pragma once

#include <string>

namespace morvane::cli {

// The system's message for `error`, a GetLastError() code, without the
// line break it ends with.
std::string SystemMessage(unsigned long error);

// "cannot <action> <what>: <the system's message for error>".
[[noreturn]] void ThrowWindowsFailure(const std::string& action, const std::string& what,
                                      unsigned long error);

}  // namespace morvane::cli

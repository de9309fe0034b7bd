// Windows only: the tool works in UTF-8 and the Windows API in UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace morvane::cli {

// An unpaired surrogate, which no valid name holds, becomes U+FFFD.
std::string Narrow(std::wstring_view wide);
// Invalid UTF-8 becomes U+FFFD.
std::wstring Widen(std::string_view utf8);

}  // namespace morvane::cli

// A stretch of text as a message quotes it.
#pragma once

#include <string>
#include <string_view>

namespace morvane::cli {

// `stretch` in double quotes, in UTF-8, control characters by number
// ("<U+0011>") so that a message never carries them to the terminal.
std::string Quoted(std::u16string_view stretch);

}  // namespace morvane::cli

// Windows-1252 as the literal models see it, written out as its table of
// the characters past U+00FF, apart from the engines' and the tool's own
// table, so that a fault in that one is not shared by the models.
#pragma once

#include <optional>

namespace morvane::oracle {

// The byte of a character: U+0000 to U+007F and U+00A0 to U+00FF as they
// are, the 27 characters of the table, and the C1 controls of the five
// bytes the code page leaves unassigned; nothing for any other.
std::optional<unsigned char> LiteralWindows1252Byte(char16_t unit);

// The character of a byte.
char16_t LiteralWindows1252Character(unsigned char byte);

}  // namespace morvane::oracle

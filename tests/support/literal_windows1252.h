// Windows-1252 as the literal models see it, and as the tests and the
// benchmarks write their files in it, written out as its table of the
// characters past U+00FF, apart from the engines' and the tool's own
// table, so that a fault in that one is not shared by the models.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvane::oracle {

// The byte of a character: U+0000 to U+007F and U+00A0 to U+00FF as they
// are, the 27 characters of the table, and the C1 controls of the five
// bytes the code page leaves unassigned; nothing for any other.
std::optional<unsigned char> LiteralWindows1252Byte(char16_t unit);

// The character of a byte.
char16_t LiteralWindows1252Character(unsigned char byte);

// Every byte as its character.
std::u16string DecodeWindows1252(std::string_view bytes);

// Every character as its byte; throws std::bad_optional_access for one
// without a byte.
std::string EncodeWindows1252(std::u16string_view text);

}  // namespace morvane::oracle

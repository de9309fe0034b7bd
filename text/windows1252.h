// Windows-1252, the code page of the game's scripts and of the text box.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::text {

// The characters of bytes 0x80 to 0x9F.  The five bytes that Windows-1252
// leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1
// control of the same value, as Windows converts them.
inline constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The character of one byte; every byte has one.
constexpr char16_t Windows1252ToUnit(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F ? kWindows1252High[byte - 0x80] : static_cast<char16_t>(byte);
}

// The byte of a character, or nothing when Windows-1252 has none for it
// (U+0080 to U+009F other than the five above, and everything past U+00FF
// but the 27 characters of bytes 0x80 to 0x9F).
std::optional<unsigned char> UnitToWindows1252(char16_t unit);

inline bool IsWindows1252(char16_t unit) {
  return UnitToWindows1252(unit).has_value();
}

// The index of the first character without a byte, if any.
std::optional<std::size_t> FindNonWindows1252(std::u16string_view text);

}  // namespace morvane::text

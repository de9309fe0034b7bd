// The two widths a text's code units come in: UTF-16 (char16_t), and
// Windows-1252 bytes (char), one byte a character, which is what every
// script the tool passes is.  The engines take both; a byte stands for
// the character it decodes to, so a pass gives the same result in either.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace morvane {

template <class Unit>
concept TextUnit = std::same_as<Unit, char16_t> || std::same_as<Unit, char>;

// A unit as a number: a byte 0 to 255 (char may be signed), a UTF-16
// unit 0 to 65535.  Whatever orders units or indexes by them goes
// through this.
constexpr unsigned UnitValue(char16_t unit) {
  return unit;
}
constexpr unsigned UnitValue(char unit) {
  return static_cast<unsigned char>(unit);
}

// An ASCII unit of the given width.
template <TextUnit Unit>
constexpr Unit AsciiUnit(char16_t ascii) {
  return static_cast<Unit>(ascii);
}

// ASCII `text` (a row's phrase or code) in units of the given width.
template <TextUnit Unit>
std::basic_string<Unit> AsciiUnits(std::u16string_view text) {
  return std::basic_string<Unit>(text.begin(), text.end());
}

}  // namespace morvane

// Bracketed byte groups: the game's bytes written as hexadecimal text, and
// the one reader of that notation.
//
// A group is "[", two hexadecimal digits of either case, any number of
// further groups of a blank and two hexadecimal digits, and "]":
// "[15 BE]", "[1C 02 01]", "[1f 21 be]".  Dictionary codes are groups of
// two bytes; control codes are groups of any length.  The compress pass
// never matches a phrase over a stretch that overlaps a group.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "search/text_units.h"

namespace morvane {

// The value of each ASCII unit as a hexadecimal digit of either case, or -1.
inline constexpr std::array<std::int8_t, 128> kHexDigitValue = [] {
  std::array<std::int8_t, 128> value{};
  value.fill(-1);
  for (std::size_t d = 0; d < 10; ++d) value['0' + d] = static_cast<std::int8_t>(d);
  for (std::size_t d = 0; d < 6; ++d)
    value['A' + d] = value['a' + d] = static_cast<std::int8_t>(10 + d);
  return value;
}();

template <TextUnit Unit>
constexpr int HexDigitValue(Unit unit) {
  return UnitValue(unit) < kHexDigitValue.size() ? kHexDigitValue[UnitValue(unit)] : -1;
}

// The byte that the two hexadecimal digits at `at` write, or -1 when
// `text` holds no two digits there.
template <TextUnit Unit>
constexpr std::int32_t ByteAt(std::basic_string_view<Unit> text, std::size_t at) {
  if (at + 1 >= text.size()) return -1;
  const int high = HexDigitValue(text[at]), low = HexDigitValue(text[at + 1]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// A unit that can stand in a group.
template <TextUnit Unit>
constexpr bool IsGroupUnit(Unit unit) {
  return unit == '[' || unit == ']' || unit == ' ' || HexDigitValue(unit) >= 0;
}

// A dictionary code is a group of two bytes: "[15 1E]".
inline constexpr std::size_t kCodeLength = 7;

// The two bytes that `code` writes, first byte high, or -1 when it is not
// a group of two bytes.
constexpr std::int32_t CodeValue(std::u16string_view code) {
  if (code.size() != kCodeLength || code[0] != u'[' || code[3] != u' ' || code[6] != u']')
    return -1;
  const std::int32_t first = ByteAt(code, 1), second = ByteAt(code, 4);
  return first < 0 || second < 0 ? -1 : first << 8 | second;
}

// A stretch of a text: code units [begin, end), 0-based.
struct Stretch {
  std::size_t begin = 0;
  std::size_t end = 0;
  friend bool operator==(const Stretch&, const Stretch&) = default;
};

// The first "[" in `text` at or past `from`, or npos.
template <TextUnit Unit>
std::size_t FindGroupOpening(std::basic_string_view<Unit> text, std::size_t from);

// Every group in `text`, left to right.  Groups never overlap.
template <TextUnit Unit>
std::vector<Stretch> FindByteGroups(std::basic_string_view<Unit> text);
inline std::vector<Stretch> FindByteGroups(std::u16string_view text) {
  return FindByteGroups<char16_t>(text);
}

// The number of bytes `group`, a group found by FindByteGroups, writes.
constexpr std::size_t ByteCount(const Stretch& group) {
  // "[" + 2 digits per byte + 1 separator per further byte + "]".
  return (group.end - group.begin - 1) / 3;
}

// The size of `text` in the game's bytes: each group counts as the bytes
// it writes, every other character as one.
template <TextUnit Unit>
std::size_t GameByteSize(std::basic_string_view<Unit> text);
inline std::size_t GameByteSize(std::u16string_view text) {
  return GameByteSize<char16_t>(text);
}

}  // namespace morvane

// Bracketed byte groups: the game's bytes written as hexadecimal text.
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

namespace morvane {

// The value of each ASCII unit as a hexadecimal digit of either case, or -1.
inline constexpr std::array<std::int8_t, 128> kHexDigitValue = [] {
  std::array<std::int8_t, 128> value{};
  value.fill(-1);
  for (int d = 0; d < 10; ++d) value['0' + d] = static_cast<std::int8_t>(d);
  for (int d = 0; d < 6; ++d) value['A' + d] = value['a' + d] = static_cast<std::int8_t>(10 + d);
  return value;
}();

constexpr int HexDigitValue(char16_t unit) {
  return unit < kHexDigitValue.size() ? kHexDigitValue[unit] : -1;
}

// A stretch of a text: code units [begin, end), 0-based.
struct Stretch {
  std::size_t begin = 0;
  std::size_t end = 0;
  friend bool operator==(const Stretch&, const Stretch&) = default;
};

// Every group in `text`, left to right.  Groups never overlap.
std::vector<Stretch> FindByteGroups(std::u16string_view text);

// The number of bytes `group`, a group found by FindByteGroups, writes.
inline std::size_t ByteCount(const Stretch& group) {
  // "[" + 2 digits per byte + 1 separator per further byte + "]".
  return (group.end - group.begin - 1) / 3;
}

// The size of `text` in the game's bytes: each group counts as the bytes
// it writes, every other character as one.
std::size_t GameByteSize(std::u16string_view text);

}  // namespace morvane

// The built-in dictionary: 764 phrase/code rows in dictionary order.
//
// A code writes a two-byte dictionary reference in seven characters:
// "[", the bank (15, 16 or 17) in hexadecimal, a blank, the index in
// hexadecimal with upper-case letters, "]".  Phrases are 3 to 16 characters
// of plain text, blanks at either end included, and never grow longer from
// one row to the next.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace morvane {

struct Row {
  std::u16string_view phrase;
  std::u16string_view code;
};

inline constexpr std::size_t kRowCount = 764;

extern const std::array<Row, kRowCount> kDictionary;

}  // namespace morvane

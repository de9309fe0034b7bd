// Where a character stands in a text, as an editor shows it.
#pragma once

#include <cstddef>
#include <string_view>

namespace morvane::text {

// Both 1-based.  Lines end at LF, CR LF or a lone CR; columns count
// characters, not bytes or code units.
struct LineColumn {
  std::size_t line = 1;
  std::size_t column = 1;
  friend bool operator==(const LineColumn&, const LineColumn&) = default;
};

// The position of the code unit at `offset` of UTF-16 `text`.
LineColumn LineColumnInUtf16(std::u16string_view text, std::size_t offset);

// The same of a text of one byte a character (Windows-1252).
LineColumn LineColumnInBytes(std::string_view text, std::size_t offset);

}  // namespace morvane::text

// The lines of a text the passes hold (file_text.h: every break CR LF),
// as a user counts them: a break at the very end opens no further line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/line_breaks.h"

namespace morvane::cli {

class LineCursor {
 public:
  explicit LineCursor(std::u16string_view text) : text_(text) {}
  // Sets `line` to the next line, without its break; false when none is left.
  bool Next(std::u16string_view& line);

 private:
  std::u16string_view text_;
  std::size_t next_ = 0;
};

// The length that the file gives each line break of `text`: 2 for CR LF,
// 1 for LF or CR, as `endings` recorded them.
std::vector<std::uint8_t> BreakLengths(std::u16string_view text, const text::LineEndings& endings);

}  // namespace morvane::cli

#include "cli/script_text/text_lines.h"

namespace morvane::cli {

bool LineCursor::Next(std::u16string_view& line) {
  // At the end there is no line left: the text is empty, or its last
  // break has been passed.
  if (next_ >= text_.size()) return false;
  const std::size_t lineBreak = text_.find(u"\r\n", next_);
  const std::size_t end = lineBreak == std::u16string_view::npos ? text_.size() : lineBreak;
  line = text_.substr(next_, end - next_);
  next_ = lineBreak == std::u16string_view::npos ? text_.size() + 1 : lineBreak + 2;
  return true;
}

std::vector<std::uint8_t> BreakLengths(std::u16string_view text, const text::LineEndings& endings) {
  std::vector<std::uint8_t> lengths;
  bool afterCr = false;
  // The file's own breaks, written back as the file has them.
  endings.Restore(text, [&](std::u16string_view piece) {
    for (const char16_t unit : piece) {
      if (afterCr) {
        afterCr = false;
        if (unit == u'\n') {
          lengths.push_back(2);
          continue;
        }
        lengths.push_back(1);
      }
      if (unit == u'\r')
        afterCr = true;
      else if (unit == u'\n')
        lengths.push_back(1);
    }
  });
  if (afterCr) lengths.push_back(1);
  return lengths;
}

}  // namespace morvane::cli

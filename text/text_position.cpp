/*
 * Scans from the start of the text up to the offset, counting line ends, then measures the column
 * from the last line start; the offset may equal the text's size but not exceed it.
 */
#include "text/text_position.h"

#include <algorithm>
#include <utility>

namespace morvane::text {
namespace {

// The line of `offset`, and where that line begins.
template <class Unit>
std::pair<std::size_t, std::size_t> LineAndStart(std::basic_string_view<Unit> text,
                                                 std::size_t offset) {
  std::size_t line = 1;
  std::size_t start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    const bool endsLine =
        text[i] == Unit{'\n'} ||
        (text[i] == Unit{'\r'} && (i + 1 >= text.size() || text[i + 1] != Unit{'\n'}));
    if (endsLine) {
      ++line;
      start = i + 1;
    }
  }
  return {line, start};
}

bool IsTrailSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

LineColumn LineColumnInUtf16(std::u16string_view text, std::size_t offset) {
  const auto [line, start] = LineAndStart(text, offset);
  // A surrogate pair is one character, so its trail unit is taken off.
  const auto trails = std::count_if(text.begin() + start, text.begin() + offset, IsTrailSurrogate);
  return {line, offset - start - static_cast<std::size_t>(trails) + 1};
}

LineColumn LineColumnInBytes(std::string_view text, std::size_t offset) {
  const auto [line, start] = LineAndStart(text, offset);
  return {line, offset - start + 1};
}

}  // namespace morvane::text

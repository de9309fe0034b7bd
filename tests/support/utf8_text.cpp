/*
 * Decodes UTF-8 into UTF-16 and turns a byte offset into a line and column. Both functions walk
 * the bytes from the start and tell continuation bytes from leads with IsContinuation; neither
 * keeps any state between calls.
 */
#include "support/utf8_text.h"

#include <stdexcept>

namespace morvane::oracle {
namespace {

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

std::u16string DecodeUtf8(std::string_view bytes) {
  std::u16string text;
  for (std::size_t at = 0; at < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    // Zero marks a byte that cannot start a sequence: a continuation byte, 0x80 to 0xBF, or 0xF8
    // and above.
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xC0 ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                               : lead < 0xF8 ? 4
                                             : 0;
    if (length == 0 || at + length > bytes.size())
      throw std::invalid_argument("not UTF-8 at byte " + std::to_string(at));
    // The lead's bits below its length's marker, then six from each
    // continuation byte.
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    // For E2 82 AC the lead leaves 0x2, the next byte makes it 0x82 and the last 0x20AC.
    for (std::size_t k = 1; k < length; ++k) {
      const auto byte = static_cast<unsigned char>(bytes[at + k]);
      if (!IsContinuation(byte))
        throw std::invalid_argument("not UTF-8 at byte " + std::to_string(at + k));
      point = point << 6 | (byte & 0x3F);
    }
    at += length;
    if (point < 0x10000) {
      text += static_cast<char16_t>(point);
    } else {
      // U+1F600 leaves 0xF600: its upper bits, 0x3D, give U+D83D and its low ten, 0x200, give
      // U+DE00.
      point -= 0x10000;
      text += static_cast<char16_t>(0xD800 + (point >> 10));
      text += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
    }
  }
  return text;
}

text::LineColumn LineColumnInUtf8(std::string_view bytes, std::size_t offset) {
  text::LineColumn where;
  for (std::size_t i = 0; i < offset; ++i) {
    // The CR of a CR LF only adds a column, which the LF then resets, so the pair ends one line.
    const auto byte = static_cast<unsigned char>(bytes[i]);
    const bool endsLine =
        byte == '\n' || (byte == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'));
    if (endsLine) {
      ++where.line;
      where.column = 1;
    } else if (!IsContinuation(byte)) {
      ++where.column;
    }
  }
  return where;
}

}  // namespace morvane::oracle

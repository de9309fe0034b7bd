/*
 * Converts between bytes and UTF-16 units one for one, so each result is sized before it is filled
 * and an index means the same place in both.
 */
#include "text/windows1252.h"

#include <algorithm>

namespace morvane::text {

std::optional<unsigned char> UnitToWindows1252(char16_t unit) {
  // Units 0x80 to 0x9F are left to the table, since most of those bytes stand for other
  // characters.
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<unsigned char>(unit);
  // The index in the table gives the byte: U+2122 stands at 25, so it becomes 0x80 + 25 = 0x99.
  const auto* found = std::find(kWindows1252High.begin(), kWindows1252High.end(), unit);
  if (found == kWindows1252High.end()) return std::nullopt;
  return static_cast<unsigned char>(0x80 + (found - kWindows1252High.begin()));
}

std::u16string DecodeWindows1252(std::string_view bytes) {
  std::u16string text(bytes.size(), u'\0');
  std::transform(bytes.begin(), bytes.end(), text.begin(),
                 [](char byte) { return Windows1252ToUnit(static_cast<unsigned char>(byte)); });
  return text;
}

std::optional<std::size_t> FindNonWindows1252(std::u16string_view text) {
  const auto bad =
      std::find_if(text.begin(), text.end(), [](char16_t unit) { return !IsWindows1252(unit); });
  if (bad == text.end()) return std::nullopt;
  return static_cast<std::size_t>(bad - text.begin());
}

std::string EncodeWindows1252(std::u16string_view text) {
  std::string bytes(text.size(), '\0');
  // The optional is dereferenced unchecked, which is why the text must have passed the search
  // first.
  std::transform(text.begin(), text.end(), bytes.begin(),
                 [](char16_t unit) { return static_cast<char>(*UnitToWindows1252(unit)); });
  return bytes;
}

}  // namespace morvane::text

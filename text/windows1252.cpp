/*
 * Maps characters back to Windows-1252 bytes by searching the table that decodes them, and finds
 * the first character with no byte.
 */
#include "text/windows1252.h"

#include <algorithm>

namespace morvane::text {

std::optional<unsigned char> UnitToWindows1252(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<unsigned char>(unit);
  const auto* found = std::find(kWindows1252High.begin(), kWindows1252High.end(), unit);
  if (found == kWindows1252High.end()) return std::nullopt;
  // The table index is the distance from 0x80: U+2122 stands at index 25, giving 0x99.
  return static_cast<unsigned char>(0x80 + (found - kWindows1252High.begin()));
}

std::optional<std::size_t> FindNonWindows1252(std::u16string_view text) {
  const auto bad =
      std::find_if(text.begin(), text.end(), [](char16_t unit) { return !IsWindows1252(unit); });
  if (bad == text.end()) return std::nullopt;
  return static_cast<std::size_t>(bad - text.begin());
}

}  // namespace morvane::text

#include "search/InString.h"

#include "text/windows1252.h"

namespace morvane {
namespace {

// The mapped value of the same letter in the other case, or -1.
std::int32_t CasePartner(std::int32_t value) {
  if (value >= 'A' && value <= 'Z') return value + 32;
  if (value >= 'a' && value <= 'z') return value - 32;
  switch (value) {
    case 138:
      return 154;  // Š š
    case 154:
      return 138;
    case 140:
      return 156;  // Œ œ
    case 156:
      return 140;
    case 142:
      return 158;  // Ž ž
    case 158:
      return 142;
    case 159:
      return 255;  // Ÿ ÿ
    case 255:
      return 159;
    default:
      break;
  }
  if ((value >= 192 && value <= 214) || (value >= 216 && value <= 222)) return value + 32;
  if ((value >= 224 && value <= 246) || (value >= 248 && value <= 254)) return value - 32;
  return -1;
}

}  // namespace

InString::InString() {
  for (std::int32_t unit = 0; unit < 256; ++unit) charMap[unit] = unit;
  for (std::int32_t byte = 0x80; byte <= 0x9F; ++byte)
    charMap[text::kWindows1252High[byte - 0x80]] = byte;
}

void InString::Prepare(std::u16string_view pattern) {
  if (!cachedPattern.empty() && pattern == cachedPattern) return;
  cachedPattern.assign(pattern);
  cachedLength = static_cast<std::int32_t>(pattern.size());
  skipTable.fill(cachedLength);
  for (std::int32_t i = 0; i < cachedLength; ++i) {
    const std::int32_t distance = cachedLength - 1 - i;
    const std::int32_t value = Map(pattern[i]);
    skipTable[value] = distance;
    if (const std::int32_t partner = CasePartner(value); partner >= 0)
      skipTable[partner] = distance;
  }
}

std::int32_t InString::Find(std::int32_t start, std::u16string_view text,
                            std::u16string_view pattern, std::int32_t /*compare*/) {
  if (text.empty() || pattern.empty()) return 0;
  Prepare(pattern);
  const std::size_t size = text.size();
  const std::size_t end =
      static_cast<std::size_t>(cachedLength) + static_cast<std::size_t>(start) - 2;
  const std::size_t found = Scan(
      end, size, [text](std::size_t i) { return text[i]; }, [](std::size_t) {},
      [](std::size_t) { return true; });
  if (found >= size) return 0;
  return static_cast<std::int32_t>(found) - cachedLength + 2;
}

}  // namespace morvane

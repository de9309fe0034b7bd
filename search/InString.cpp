/*
 * Searches by moving a window along the text, the unit under the pattern's last one deciding each
 * jump. Find readies the skip table, then converts its 1-based start to a 0-based window end for
 * Scan, and the result back.
 */
#include "search/InString.h"

namespace morvane {

void InString::Prepare(std::u16string_view pattern) {
  if (!cachedPattern.empty() && pattern == cachedPattern) return;
  cachedPattern.assign(pattern);
  cachedLength = static_cast<std::int32_t>(pattern.size());
  skipTable.fill(cachedLength);
  // Later positions overwrite earlier ones, so the rightmost occurrence sets the skip: "abca"
  // leaves a at 0, b at 2 and c at 1.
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
  // Start 1 and length 3 give 2, the first window's last index.
  const std::size_t end =
      static_cast<std::size_t>(cachedLength) + static_cast<std::size_t>(start) - 2;
  const std::size_t found = Scan(
      end, size, [text](std::size_t i) { return text[i]; }, [](std::size_t) {},
      [](std::size_t) { return true; });
  if (found >= size) return 0;
  return static_cast<std::int32_t>(found) - cachedLength + 2;
}

}  // namespace morvane

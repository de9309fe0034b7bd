/*
 * Fills the table of skip distances that the scan steps by, indexed by map value.
 */
#include "search/InString.h"

namespace morvane {

void InString::Prepare(std::u16string_view pattern) {
  if (!cachedPattern.empty() && pattern == cachedPattern) return;
  cachedPattern.assign(pattern);
  cachedLength = static_cast<std::int32_t>(pattern.size());
  skipTable.fill(cachedLength);
  // Later units overwrite earlier ones, so the rightmost decides: for "aba", a gets 2 and then 0,
  // b gets 1.
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const auto distance = static_cast<std::int32_t>(pattern.size() - 1 - i);
    const std::int32_t value = Map(pattern[i]);
    skipTable[static_cast<std::size_t>(value)] = distance;
    if (const std::int32_t partner = CasePartner(value); partner >= 0)
      skipTable[static_cast<std::size_t>(partner)] = distance;
  }
}

}  // namespace morvane

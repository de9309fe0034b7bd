/*
 * Tries each confusable unit at the places where rows hold its low key, and marks a row once
 * InString::Matches accepts the window there.
 */
#include "coding/one_scan/loose_windows.h"

#include "search/InString.h"

namespace morvane {
RowSet RowsWithLooseWindows(const PassRows& rows, std::u16string_view text) {
  if (!rows.HoldsConfusable(text)) return {};
  RowSet found;
  bool confusable = false;
  for (std::size_t q = 0; q < text.size(); ++q) {
    if (!rows.IsConfusable(text[q])) continue;
    confusable = true;
    for (const PassRows::Place& place : rows.PlacesOfKey(InString::LowKey(text[q]))) {
      const std::u16string_view look = rows.look(place.row);
      // With q = 2 and offset 5 the window would begin before the text; testing that first keeps
      // the unsigned subtraction from wrapping.
      if (found.test(place.row) || q < place.offset || q - place.offset + look.size() > text.size())
        continue;
      if (InString::Matches(text.substr(q - place.offset, look.size()), look)) found.set(place.row);
    }
  }
  if (confusable) found |= rows.fedByEarlier();
  return found;
}

}  // namespace morvane

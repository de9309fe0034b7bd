/*
 * Lines each row's look up around every confusable unit, wherever low keys agree, and collects the
 * rows whose look matches there.
 */
#include "coding/one_scan/loose_windows.h"

#include "search/InString.h"

namespace morvane {

template <TextUnit Unit>
RowSet RowsWithLooseWindows(const PassRows& rows, std::basic_string_view<Unit> text) {
  if (!rows.HoldsConfusable(text)) return {};
  RowSet found;
  bool confusable = false;
  for (std::size_t q = 0; q < text.size(); ++q) {
    if (!rows.IsConfusable(text[q])) continue;
    confusable = true;
    for (const PassRows::Place& place : rows.PlacesOfKey(InString::LowKey(text[q]))) {
      const std::u16string_view look = rows.look(place.row);
      // A row needs one hit only. Testing q against the offset first keeps the subtraction from
      // wrapping: offset 2 at q 5 starts the window at 3.
      if (found.test(place.row) || q < place.offset || q - place.offset + look.size() > text.size())
        continue;
      if (InString::Matches(text.substr(q - place.offset, look.size()), look)) found.set(place.row);
    }
  }
  if (confusable) found |= rows.fedByEarlier();
  return found;
}

// The template's body is visible only here, so each unit type needs its instantiation.
template RowSet RowsWithLooseWindows(const PassRows&, std::u16string_view);
template RowSet RowsWithLooseWindows(const PassRows&, std::string_view);

}  // namespace morvane

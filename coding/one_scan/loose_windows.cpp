#include "coding/one_scan/loose_windows.h"

#include "search/InString.h"

namespace morvane {
namespace {

bool CaseEqual(char16_t unit, char16_t ascii) {
  const bool letter = (ascii | 0x20) >= u'a' && (ascii | 0x20) <= u'z';
  return unit == ascii || (letter && (unit ^ 0x20) == ascii);
}

bool PassesBothTests(std::u16string_view window, std::u16string_view look) {
  const std::size_t last = look.size() - 1;
  for (std::size_t i = 0; i < last; ++i)
    if (!InString::LowByteEqual(window[i], look[i])) return false;
  return CaseEqual(window[last], look[last]);
}

}  // namespace

RowSet RowsWithLooseWindows(const PassRows& rows, std::u16string_view text) {
  RowSet found;
  bool confusable = false;
  for (std::size_t q = 0; q < text.size(); ++q) {
    if (!rows.IsConfusable(text[q])) continue;
    confusable = true;
    for (const PassRows::Place& place : rows.PlacesOfKey(PassRows::LowKey(text[q]))) {
      const std::u16string_view look = rows.look(place.row);
      if (found.test(place.row) || q < place.offset || q - place.offset + look.size() > text.size())
        continue;
      if (PassesBothTests(text.substr(q - place.offset, look.size()), look)) found.set(place.row);
    }
  }
  if (confusable) found |= rows.fedByEarlier();
  return found;
}

}  // namespace morvane

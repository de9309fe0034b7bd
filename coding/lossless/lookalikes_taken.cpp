#include "coding/lossless/lookalikes_taken.h"

#include <algorithm>
#include <string>

#include "coding/dictionary.h"

namespace morvane {

std::vector<std::size_t> LookalikesTaken(InString& search, std::u16string_view str,
                                         const std::vector<CodeLookalike>& lookalikes,
                                         const std::vector<WrittenCode>& codes) {
  // The look-alikes row by row, each row's left to right.
  std::vector<std::size_t> byRow(lookalikes.size());
  for (std::size_t k = 0; k < byRow.size(); ++k) byRow[k] = k;
  std::stable_sort(byRow.begin(), byRow.end(), [&](std::size_t a, std::size_t b) {
    return lookalikes[a].row < lookalikes[b].row;
  });

  std::vector<std::size_t> taken;
  std::u16string scanned;
  // For one row: where each of its look-alikes ends in `scanned`, and which it is.
  std::vector<std::pair<std::size_t, std::size_t>> ends;
  for (auto first = byRow.begin(); first != byRow.end();) {
    const std::size_t row = lookalikes[*first].row;
    const auto last =
        std::find_if(first, byRow.end(), [&](std::size_t k) { return lookalikes[k].row != row; });
    const std::size_t reach = lookalikes[*std::prev(last)].stretch.end;
    auto later = [&](const WrittenCode& code) {
      return code.row > row && code.begin + kDictionary[code.row].phrase.size() <= reach;
    };

    // The text as the row's scan reads it, up to its last look-alike.
    scanned.clear();
    ends.clear();
    std::size_t copied = 0;
    auto lookalike = first;
    auto copyUpTo = [&](std::size_t end) {
      for (; lookalike != last && lookalikes[*lookalike].stretch.end <= end; ++lookalike)
        if (lookalikes[*lookalike].stretch.begin >= copied)
          ends.emplace_back(scanned.size() + lookalikes[*lookalike].stretch.end - 1 - copied,
                            *lookalike);
      scanned.append(str.substr(copied, end - copied));
    };
    for (const WrittenCode& code : codes) {
      if (code.begin >= reach) break;
      if (!later(code)) continue;
      copyUpTo(code.begin);
      scanned.append(kDictionary[code.row].code);
      copied = code.begin + kDictionary[code.row].phrase.size();
    }
    if (copied == 0) {  // as the text's own scan: it lands on none
      first = last;
      continue;
    }
    copyUpTo(reach);

    search.Prepare(kDictionary[row].code);
    search.Scan(
        kCodeLength - 1, scanned.size(), [&](std::size_t i) { return scanned[i]; },
        [](std::size_t) {},
        [&](std::size_t end) {
          const auto at =
              std::lower_bound(ends.begin(), ends.end(), std::make_pair(end, std::size_t{0}));
          if (at != ends.end() && at->first == end) taken.push_back(at->second);
          return false;
        });
    first = last;
  }
  return taken;
}

}  // namespace morvane

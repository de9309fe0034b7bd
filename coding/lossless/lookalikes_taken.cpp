#include "coding/lossless/lookalikes_taken.h"

#include <algorithm>
#include <string>

#include "coding/dictionary.h"

namespace morvane {
namespace {

// How far before a look-alike the scans from the different entries are
// followed: they have met by then in all but rare texts.
constexpr std::size_t kNearUnits = 128;

std::size_t EndOf(const Table& table, const WrittenCode& code) {
  return code.begin + table[code.row].phrase.size();
}

enum class Landing { kNone, kAll, kUnsure };

// Where the scans of the prepared pattern from every window end in
// [`first`, `last`] of `text` go: onto its last window, or past it, all
// alike, or not.  A scan that passes an earlier window makes it unsure.
template <TextUnit Unit>
Landing LandingsOnLast(const InString& search, std::basic_string_view<Unit> text, std::size_t first,
                       std::size_t last) {
  const std::size_t target = text.size() - 1;
  auto at = [text](std::size_t i) { return text[i]; };
  std::size_t landed = 0;
  for (std::size_t e = first; e <= last; ++e) {
    for (std::size_t end = e; end <= target;) {
      const InString::Step step = search.StepFrom(end, at);
      if (step.passes) {
        if (end != target) return Landing::kUnsure;
        ++landed;
      }
      end = step.next;
    }
  }
  if (landed == 0) return Landing::kNone;
  return landed == last - first + 1 ? Landing::kAll : Landing::kUnsure;
}

// The row's scan near `lookalike`, the codes of later rows written: the
// text from kNearUnits before it (or from the start of a code that
// straddles that place), scanned from each entry.  `near` is scratch.
template <TextUnit Unit>
Landing NearLanding(const Table& table, const InString& search, std::basic_string_view<Unit> str,
                    const std::vector<WrittenCode>& codes, std::size_t row,
                    const Stretch& lookalike, std::basic_string<Unit>& near) {
  std::size_t from = lookalike.begin - std::min(lookalike.begin, kNearUnits);
  auto code =
      std::lower_bound(codes.begin(), codes.end(), from,
                       [&](const WrittenCode& c, std::size_t f) { return EndOf(table, c) <= f; });
  if (code != codes.end() && code->row > row) from = std::min(from, code->begin);
  near.clear();
  std::size_t copied = from;
  for (; code != codes.end() && code->begin < lookalike.end; ++code) {
    if (code->row <= row) continue;
    if (EndOf(table, *code) > lookalike.begin)
      return Landing::kNone;  // the look-alike is not there
    near.append(str.substr(copied, code->begin - copied));
    AppendAscii(near, table[code->row].code);
    copied = EndOf(table, *code);
  }
  near.append(str.substr(copied, lookalike.end - copied));
  // The text's first scan starts at the first window's end; elsewhere a
  // scan enters at one of the next kCodeLength ends.
  const std::size_t first = kCodeLength - 1;
  const std::size_t last = from == 0 ? first : first + kCodeLength - 1;
  return LandingsOnLast(search, std::basic_string_view<Unit>(near), first,
                        std::min(last, near.size() - 1));
}

// The look-alikes among [first, last) of one row that its scan from the
// text's start lands on, the codes of later rows written, up to `reach`.
template <TextUnit Unit>
void FollowScan(const Table& table, InString& search, std::basic_string_view<Unit> str,
                const std::vector<CodeLookalike>& lookalikes, const std::vector<WrittenCode>& codes,
                std::size_t row, const std::size_t* first, const std::size_t* last,
                std::size_t reach, std::basic_string<Unit>& scanned,
                std::vector<std::size_t>& taken) {
  scanned.clear();
  // Where each of the row's look-alikes ends in `scanned`, and which it is.
  std::vector<std::pair<std::size_t, std::size_t>> ends;
  std::size_t copied = 0;
  const std::size_t* lookalike = first;
  auto copyUpTo = [&](std::size_t end) {
    for (; lookalike != last && lookalikes[*lookalike].stretch.end <= end; ++lookalike)
      if (lookalikes[*lookalike].stretch.begin >= copied)
        ends.emplace_back(scanned.size() + lookalikes[*lookalike].stretch.end - 1 - copied,
                          *lookalike);
    scanned.append(str.substr(copied, end - copied));
  };
  for (const WrittenCode& code : codes) {
    if (code.begin >= reach) break;
    if (code.row <= row || EndOf(table, code) > reach) continue;
    copyUpTo(code.begin);
    AppendAscii(scanned, table[code.row].code);
    copied = EndOf(table, code);
  }
  copyUpTo(reach);
  search.Prepare(table[row].code);
  search.Scan(
      kCodeLength - 1, scanned.size(), [&](std::size_t i) { return scanned[i]; },
      [](std::size_t) {},
      [&](std::size_t end) {
        const auto at =
            std::lower_bound(ends.begin(), ends.end(), std::make_pair(end, std::size_t{0}));
        if (at != ends.end() && at->first == end) taken.push_back(at->second);
        return false;
      });
}

}  // namespace

template <TextUnit Unit>
std::vector<std::size_t> FindTakenLookalikes(const Table& table, InString& search,
                                             std::basic_string_view<Unit> str,
                                             const std::vector<CodeLookalike>& lookalikes,
                                             const std::vector<WrittenCode>& codes,
                                             std::size_t unitsToRead) {
  // The look-alikes row by row, each row's left to right.
  std::vector<std::size_t> byRow(lookalikes.size());
  for (std::size_t k = 0; k < byRow.size(); ++k) byRow[k] = k;
  std::stable_sort(byRow.begin(), byRow.end(), [&](std::size_t a, std::size_t b) {
    return lookalikes[a].row < lookalikes[b].row;
  });
  // The latest row among the codes up to each: whether a later row's code
  // precedes a place.
  std::vector<std::size_t> latestRow(codes.size());
  for (std::size_t c = 0; c < codes.size(); ++c)
    latestRow[c] = std::max(codes[c].row, c == 0 ? 0 : latestRow[c - 1]);
  auto laterCodeBefore = [&](std::size_t row, std::size_t place) {
    const auto after =
        std::lower_bound(codes.begin(), codes.end(), place,
                         [](const WrittenCode& c, std::size_t p) { return c.begin < p; });
    return after != codes.begin() &&
           latestRow[static_cast<std::size_t>(after - codes.begin()) - 1] > row;
  };

  std::vector<std::size_t> taken;
  std::size_t read = 0;
  std::basic_string<Unit> scratch;
  std::vector<std::size_t> unsure;
  for (auto first = byRow.begin(); first != byRow.end();) {
    const std::size_t row = lookalikes[*first].row;
    const auto last =
        std::find_if(first, byRow.end(), [&](std::size_t k) { return lookalikes[k].row != row; });
    search.Prepare(table[row].code);
    unsure.clear();
    for (auto k = first; k != last; ++k) {
      const Stretch& stretch = lookalikes[*k].stretch;
      if (!laterCodeBefore(row, stretch.end)) continue;
      switch (NearLanding(table, search, str, codes, row, stretch, scratch)) {
        case Landing::kNone:
          break;
        case Landing::kAll:
          taken.push_back(*k);
          break;
        case Landing::kUnsure:
          unsure.push_back(*k);
          break;
      }
    }
    if (!unsure.empty()) {
      const std::size_t reach = lookalikes[*std::prev(last)].stretch.end;
      if (read + reach <= unitsToRead) {
        read += reach;
        FollowScan(table, search, str, lookalikes, codes, row, &*first, &*first + (last - first),
                   reach, scratch, taken);
      } else {
        taken.insert(taken.end(), unsure.begin(), unsure.end());
      }
    }
    first = last;
  }
  std::sort(taken.begin(), taken.end());
  taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
  return taken;
}

template std::vector<std::size_t> FindTakenLookalikes<char16_t>(const Table&, InString&,
                                                                std::u16string_view,
                                                                const std::vector<CodeLookalike>&,
                                                                const std::vector<WrittenCode>&,
                                                                std::size_t);
template std::vector<std::size_t> FindTakenLookalikes<char>(const Table&, InString&,
                                                            std::string_view,
                                                            const std::vector<CodeLookalike>&,
                                                            const std::vector<WrittenCode>&,
                                                            std::size_t);

}  // namespace morvane

#include "bench/table_quality/greedy.h"

#include <algorithm>
#include <functional>
#include <map>
#include <queue>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace morvane::bench {
namespace {

__extension__ typedef unsigned __int128 Key;  // 7 bits a character, the length above them
constexpr int kLengthShift = 7 * 16;

// The unit a byte counts as: 0 where no phrase may cross it, else 1..95.
std::uint8_t UnitOf(unsigned char byte, bool exact) {
  if (byte < 0x20 || byte > 0x7E || byte == '[' || byte == ']' || byte == '{' || byte == '}')
    return 0;
  if (!exact && byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte + 32);
  return static_cast<std::uint8_t>(byte - 0x1F);
}

Key KeyOf(Key chars, std::size_t length) {
  return chars | (Key{length} << kLengthShift);
}
std::size_t LengthOf(Key key) {
  return static_cast<std::size_t>(key >> kLengthShift);
}

struct Pick {
  Key key;
  std::string phrase;
  std::int64_t saving;
};

class Greedy {
 public:
  Greedy(const std::string& text, bool exact) : text_(text) {
    units_.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
      units_[i] = UnitOf(static_cast<unsigned char>(text[i]), exact);
    std::vector<Key> all;
    all.reserve(text.size() * 14);
    ForEachAt(0, units_.size(), 0, [&](Key key) { all.push_back(key); });
    std::sort(all.begin(), all.end());
    for (std::size_t i = 0; i < all.size();) {
      std::size_t j = i;
      while (j < all.size() && all[j] == all[i]) ++j;
      keys_.push_back(all[i]);
      firstCounts_.push_back(static_cast<std::int32_t>(j - i));
      i = j;
    }
  }

  // Picks until `rows` or `chars` run out, passing over `banned` keys.
  std::vector<Pick> Run(std::size_t rows, std::size_t chars, const std::set<Key>& banned) {
    std::vector<std::uint8_t> units = units_;
    std::vector<std::int32_t> counts = firstCounts_;
    using Entry = std::pair<std::int64_t, std::uint32_t>;  // saving, ~index
    std::priority_queue<Entry> queue;
    for (std::size_t i = 0; i < keys_.size(); ++i)
      queue.push({Saving(i, counts), ~static_cast<std::uint32_t>(i)});
    std::vector<Pick> picks;
    while (picks.size() < rows && chars >= kShortestPhrase && !queue.empty()) {
      const auto [saving, flipped] = queue.top();
      queue.pop();
      const std::size_t index = ~flipped;
      const Key key = keys_[index];
      // The counts are of overlapping occurrences, which only a phrase that
      // can overlap itself ("-BI-BI-", "===") has more of than it can
      // replace: those are counted again in the text as it stands.  Both
      // only fall as phrases are taken, so an entry saves no less than it
      // says, and one that still saves what it says is the best.
      const std::int64_t now =
          OverlapsItself(key)
              ? Replaceable(key, units) * static_cast<std::int64_t>(LengthOf(key) - 2)
              : Saving(index, counts);
      if (now != saving) {  // the entry is stale
        if (now > 0) queue.push({now, flipped});
        continue;
      }
      const std::size_t length = LengthOf(key);
      if (now <= 0 || length > chars || banned.count(key)) continue;
      picks.push_back({key, Take(key, units, counts), now});
      chars -= length;
    }
    return picks;
  }

 private:
  std::int64_t Saving(std::size_t index, const std::vector<std::int32_t>& counts) const {
    return std::int64_t{counts[index]} * static_cast<std::int64_t>(LengthOf(keys_[index]) - 2);
  }

  static std::vector<std::uint8_t> UnitsOf(Key key) {
    std::vector<std::uint8_t> units(LengthOf(key));
    for (std::size_t k = 0; k < units.size(); ++k)
      units[k] = static_cast<std::uint8_t>((key >> (7 * k)) & 0x7F);
    return units;
  }

  static bool OverlapsItself(Key key) {
    const std::vector<std::uint8_t> units = UnitsOf(key);
    for (std::size_t shift = 1; shift < units.size(); ++shift)
      if (std::equal(units.begin() + static_cast<std::ptrdiff_t>(shift), units.end(),
                     units.begin()))
        return true;
    return false;
  }

  // The occurrences of `key` that can be replaced, left to right.
  static std::int64_t Replaceable(Key key, const std::vector<std::uint8_t>& units) {
    const std::vector<std::uint8_t> needle = UnitsOf(key);
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    std::int64_t count = 0;
    for (auto at = units.begin();; ++count) {
      at = std::search(at, units.end(), searcher);
      if (at == units.end()) return count;
      at += static_cast<std::ptrdiff_t>(needle.size());
    }
  }

  // Every phrase that starts in [from, to) and ends past `past`, in `units`.
  template <class F>
  void ForEachAt(std::size_t from, std::size_t to, std::size_t past, F&& f,
                 const std::vector<std::uint8_t>* units = nullptr) const {
    const std::vector<std::uint8_t>& u = units ? *units : units_;
    for (std::size_t s = from; s < to; ++s) {
      Key chars = 0;
      for (std::size_t l = 1; l <= kLongestPhrase && s + l <= u.size(); ++l) {
        const std::uint8_t unit = u[s + l - 1];
        if (unit == 0) break;
        chars |= Key{unit} << (7 * (l - 1));
        if (l >= kShortestPhrase && s + l > past) f(KeyOf(chars, l));
      }
    }
  }

  // Takes the occurrences of `key` out of `units`, left to right, and the
  // phrases that overlap them out of `counts`; returns the most common
  // spelling of the taken occurrences.
  std::string Take(Key key, std::vector<std::uint8_t>& units, std::vector<std::int32_t>& counts) {
    const std::size_t length = LengthOf(key);
    const std::vector<std::uint8_t> needle = UnitsOf(key);
    std::map<std::string, std::pair<std::size_t, std::size_t>> spellings;  // count, first seen
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    auto at = units.begin();
    while (true) {
      const auto found = std::search(at, units.end(), searcher);
      if (found == units.end()) break;
      const std::size_t p = static_cast<std::size_t>(found - units.begin());
      const std::size_t from = p >= kLongestPhrase - 1 ? p - (kLongestPhrase - 1) : 0;
      ForEachAt(
          from, p + length, p,
          [&](Key overlapping) {
            const auto it = std::lower_bound(keys_.begin(), keys_.end(), overlapping);
            --counts[static_cast<std::size_t>(it - keys_.begin())];
          },
          &units);
      auto& seen = spellings[text_.substr(p, length)];
      if (seen.first++ == 0) seen.second = p;
      std::fill(found, found + static_cast<std::ptrdiff_t>(length), std::uint8_t{0});
      at = found + static_cast<std::ptrdiff_t>(length);
    }
    auto best = spellings.begin();
    for (auto it = spellings.begin(); it != spellings.end(); ++it)
      if (it->second.first > best->second.first ||
          (it->second.first == best->second.first && it->second.second < best->second.second))
        best = it;
    return best->first;
  }

  const std::string& text_;
  std::vector<std::uint8_t> units_;
  std::vector<Key> keys_;  // sorted, every phrase of the text once
  std::vector<std::int32_t> firstCounts_;
};

std::vector<TableRow> RowsOf(std::vector<Pick> picks) {
  std::stable_sort(picks.begin(), picks.end(),
                   [](const Pick& a, const Pick& b) { return a.phrase.size() > b.phrase.size(); });
  std::vector<TableRow> rows;
  for (std::size_t r = 0; r < picks.size(); ++r) {
    const std::u16string_view code = kDictionary[r].code;  // "[15 1E]"
    auto hex = [](char16_t c) { return c <= u'9' ? c - u'0' : c - u'A' + 10; };
    const auto value = static_cast<std::uint16_t>((hex(code[1]) << 12) | (hex(code[2]) << 8) |
                                                  (hex(code[4]) << 4) | hex(code[5]));
    rows.push_back({value, std::u16string(picks[r].phrase.begin(), picks[r].phrase.end())});
  }
  return rows;
}

}  // namespace

std::size_t BuiltInPhraseChars() {
  std::size_t chars = 0;
  for (const auto& row : kDictionary) chars += row.phrase.size();
  return chars;
}

GreedyTable ChooseGreedyTable(const std::string& text, bool exact, std::size_t rows,
                              std::size_t chars) {
  Greedy greedy(text, exact);
  // A table the passes refuse (a phrase that would chain with a code) has
  // its refused phrases banned and is chosen again without them.
  std::set<Key> banned;
  GreedyTable table;
  for (int round = 0;; ++round) {
    const std::vector<Pick> picks = greedy.Run(std::min(rows, kRowCount), chars, banned);
    if (picks.empty()) return {{}, {}, "the text holds no phrase worth a row"};
    table.picks.clear();
    for (const Pick& pick : picks) table.picks.push_back({pick.phrase, pick.saving});
    table.rows = RowsOf(picks);
    const auto problems = ProblemsOf(table.rows);
    if (problems.empty()) return table;
    if (round == 20) return {{}, {}, problems.front().reason};
    for (const auto& problem : problems) {
      if (problem.row >= table.rows.size()) continue;
      for (const Pick& pick : picks)
        if (std::u16string(pick.phrase.begin(), pick.phrase.end()) ==
            table.rows[problem.row].phrase)
          banned.insert(pick.key);
    }
  }
}

}  // namespace morvane::bench

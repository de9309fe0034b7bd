// The plain greedy table generator that dictionary tools for game scripts
// use, as the yardstick for tables chosen by `morvane-cli train`:
//
//   morvane_greedy_table FILE... -o TABLE [--exact] [--rows N] [--max-chars N]
//
// FILEs are Windows-1252 text.  Over and over it takes the phrase that
// saves the most game bytes, its occurrences times its length less the
// code's two bytes, and takes those occurrences out of the text, so that
// no other phrase counts them any more.  Phrases are 3 to 16 characters
// that a table may hold (printable ASCII but brackets).  It stops when the
// rows (764) or the phrase characters (as many as the built-in rows hold)
// run out; a phrase longer than the characters left is passed over.  The
// rows are written longest first, with the built-in table's codes in
// order, in the form `morvane-cli table` writes.
//
// Counting ignores letter case, as the default pass does; --exact counts
// phrases as written, for the lossless pass.  A phrase is written as it
// is most often spelled where it was taken.  Occurrences are counted
// overlapping, as such generators count them: "aaaa" holds "aaa" twice.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <queue>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "coding/dictionary.h"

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

Key KeyOf(Key chars, std::size_t length) { return chars | (Key{length} << kLengthShift); }
std::size_t LengthOf(Key key) { return static_cast<std::size_t>(key >> kLengthShift); }

struct Pick {
  Key key;
  std::string phrase;
  std::int64_t saving;  // on the training text, when it was taken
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
    while (picks.size() < rows && chars >= morvane::kShortestPhrase && !queue.empty()) {
      const auto [saving, flipped] = queue.top();
      queue.pop();
      const std::size_t index = ~flipped;
      const std::int64_t now = Saving(index, counts);
      if (now != saving) {  // counts only fall: the entry is stale
        if (now > 0) queue.push({now, flipped});
        continue;
      }
      const Key key = keys_[index];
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

  // Every phrase that starts in [from, to) and ends past `past`, in `units`.
  template <class F>
  void ForEachAt(std::size_t from, std::size_t to, std::size_t past, F&& f,
                 const std::vector<std::uint8_t>* units = nullptr) const {
    const std::vector<std::uint8_t>& u = units ? *units : units_;
    for (std::size_t s = from; s < to; ++s) {
      Key chars = 0;
      for (std::size_t l = 1; l <= morvane::kLongestPhrase && s + l <= u.size(); ++l) {
        const std::uint8_t unit = u[s + l - 1];
        if (unit == 0) break;
        chars |= Key{unit} << (7 * (l - 1));
        if (l >= morvane::kShortestPhrase && s + l > past) f(KeyOf(chars, l));
      }
    }
  }

  // Takes the occurrences of `key` out of `units`, left to right, and the
  // phrases that overlap them out of `counts`; returns the most common
  // spelling of the taken occurrences.
  std::string Take(Key key, std::vector<std::uint8_t>& units, std::vector<std::int32_t>& counts) {
    const std::size_t length = LengthOf(key);
    std::vector<std::uint8_t> needle(length);
    for (std::size_t k = 0; k < length; ++k) needle[k] = static_cast<std::uint8_t>((key >> (7 * k)) & 0x7F);
    std::map<std::string, std::pair<std::size_t, std::size_t>> spellings;  // count, first seen
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    auto at = units.begin();
    while (true) {
      const auto found = std::search(at, units.end(), searcher);
      if (found == units.end()) break;
      const std::size_t p = static_cast<std::size_t>(found - units.begin());
      const std::size_t from = p >= morvane::kLongestPhrase - 1 ? p - (morvane::kLongestPhrase - 1) : 0;
      ForEachAt(from, p + length, p, [&](Key overlapping) {
        const auto it = std::lower_bound(keys_.begin(), keys_.end(), overlapping);
        --counts[static_cast<std::size_t>(it - keys_.begin())];
      }, &units);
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

std::vector<morvane::TableRow> RowsOf(std::vector<Pick> picks) {
  std::stable_sort(picks.begin(), picks.end(), [](const Pick& a, const Pick& b) {
    return a.phrase.size() > b.phrase.size();
  });
  std::vector<morvane::TableRow> rows;
  for (std::size_t r = 0; r < picks.size(); ++r) {
    const std::u16string_view code = morvane::kDictionary[r].code;  // "[15 1E]"
    auto hex = [](char16_t c) { return c <= u'9' ? c - u'0' : c - u'A' + 10; };
    const auto value = static_cast<std::uint16_t>((hex(code[1]) << 12) | (hex(code[2]) << 8) |
                                                  (hex(code[4]) << 4) | hex(code[5]));
    rows.push_back({value, std::u16string(picks[r].phrase.begin(), picks[r].phrase.end())});
  }
  return rows;
}

int Usage() {
  std::cerr << "usage: morvane_greedy_table FILE... -o TABLE [--exact] [--rows N] [--max-chars N]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  std::string out;
  bool exact = false;
  std::size_t rows = morvane::kRowCount, chars = 0;
  for (const auto& row : morvane::kDictionary) chars += row.phrase.size();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    try {
      if (arg == "-o") out = value();
      else if (arg == "--exact") exact = true;
      else if (arg == "--rows") rows = std::stoul(value());
      else if (arg == "--max-chars") chars = std::stoul(value());
      else if (!arg.empty() && arg[0] == '-') return Usage();
      else files.push_back(arg);
    } catch (const std::exception&) {
      return Usage();
    }
  }
  if (files.empty() || out.empty() || rows == 0 || rows > morvane::kRowCount) return Usage();

  std::string text;
  for (const std::string& name : files) {
    std::ifstream in(name, std::ios::binary);
    if (!in) {
      std::cerr << "morvane_greedy_table: cannot read " << name << "\n";
      return 1;
    }
    text.append(std::istreambuf_iterator<char>(in), {});
    text += '\n';  // no phrase runs from one file into the next
  }

  Greedy greedy(text, exact);
  // A table the passes refuse (a phrase that would chain with a code) has
  // its refused phrases banned and is chosen again without them.
  std::set<Key> banned;
  std::vector<Pick> picks;
  std::vector<morvane::TableRow> table;
  for (int round = 0;; ++round) {
    picks = greedy.Run(rows, chars, banned);
    if (picks.empty()) {
      std::cerr << "morvane_greedy_table: the text holds no phrase worth a row\n";
      return 1;
    }
    table = RowsOf(picks);
    const auto problems = morvane::ProblemsOf(table);
    if (problems.empty()) break;
    if (round == 20) {
      std::cerr << "morvane_greedy_table: " << problems.front().reason << "\n";
      return 1;
    }
    for (const auto& problem : problems) {
      if (problem.row >= table.size()) continue;
      for (const Pick& pick : picks)
        if (std::u16string(pick.phrase.begin(), pick.phrase.end()) == table[problem.row].phrase)
          banned.insert(pick.key);
    }
  }

  std::ofstream file(out, std::ios::binary);
  std::int64_t saving = 0;
  std::size_t used = 0;
  for (const Pick& pick : picks) {
    saving += pick.saving;
    used += pick.phrase.size();
  }
  file << "# Greedy table: " << picks.size() << " rows, " << used << " phrase characters, "
       << (exact ? "counted as written" : "counted ignoring case") << ", " << saving
       << " game bytes saved on the training text as counted\n";
  for (const auto& row : table) {
    char code[5];
    std::snprintf(code, sizeof code, "%04X", row.value);
    file << code << '=' << std::string(row.phrase.begin(), row.phrase.end()) << '\n';
  }
  file.close();
  if (!file) {
    std::cerr << "morvane_greedy_table: cannot write " << out << "\n";
    return 1;
  }
  std::cout << picks.size() << " rows, " << used << " phrase characters, " << saving
            << " game bytes counted on the training text\n";
  return 0;
}

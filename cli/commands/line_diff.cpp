#include "cli/commands/line_diff.h"

#include <algorithm>

namespace morvane::cli {
namespace {

// Past this many words and other pieces taken out or put in, the alignment would cost
// more time and memory than it is worth: the whole stretch between the
// lines' common start and end is then one change.
constexpr std::ptrdiff_t kMaxEdits = 2048;

// Letters and digits of Windows-1252, the characters words are made of.
bool IsWordUnit(char16_t unit) {
  if ((unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') ||
      (unit >= u'a' && unit <= u'z'))
    return true;
  if (unit >= 0xC0 && unit <= 0xFF) return unit != 0xD7 && unit != 0xF7;
  return unit == 0x0160 || unit == 0x0161 || unit == 0x0152 || unit == 0x0153 || unit == 0x017D ||
         unit == 0x017E || unit == 0x0178;
}

// The changes between equal-length `a` and `b`, both starting at `offset`:
// runs of positions that differ.
void DiffInPlace(std::u16string_view a, std::u16string_view b, std::size_t offset,
                 std::vector<ChangedStretch>& changes) {
  for (std::size_t i = 0; i < a.size();) {
    if (a[i] == b[i]) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < a.size() && a[end] != b[end]) ++end;
    changes.push_back({offset + i, offset + end, offset + i, offset + end});
    i = end;
  }
}

// A word, a stretch that decompress may read as a code ("[15 1e]",
// "{15 1E]": seven characters from an opening bracket to "]"), or any
// other single character: the pieces the two lines are aligned by, so that
// no alignment keeps a stray letter in the middle of a word or a code.
struct Token {
  std::size_t begin = 0, end = 0;
};

std::vector<Token> Tokens(std::u16string_view text) {
  std::vector<Token> tokens;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = at + 1;
    if ((text[at] == u'[' || text[at] == u'{') && at + 7 <= text.size() && text[at + 6] == u']')
      end = at + 7;
    else if (IsWordUnit(text[at]))
      while (end < text.size() && IsWordUnit(text[end])) ++end;
    tokens.push_back({at, end});
    at = end;
  }
  return tokens;
}

// The changes between `a` and `b` (at `offset` in both lines), token by
// token, by the greedy shortest edit script (Myers, 1986); false when it
// needs more than kMaxEdits edits.
bool DiffByEdits(std::u16string_view a, std::u16string_view b, std::size_t offset,
                 std::vector<ChangedStretch>& changes) {
  const std::vector<Token> as = Tokens(a), bs = Tokens(b);
  auto same = [&](std::ptrdiff_t x, std::ptrdiff_t y) {
    const Token& first = as[static_cast<std::size_t>(x)];
    const Token& second = bs[static_cast<std::size_t>(y)];
    return a.substr(first.begin, first.end - first.begin) ==
           b.substr(second.begin, second.end - second.begin);
  };
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(as.size());
  const std::ptrdiff_t m = static_cast<std::ptrdiff_t>(bs.size());
  const std::ptrdiff_t most = std::min(n + m, kMaxEdits);
  // reached[d][k + d]: how far along `a` the path with d edits gets on
  // diagonal k = x - y.
  std::vector<std::vector<std::ptrdiff_t>> reached;
  std::vector<std::ptrdiff_t> previous;
  std::ptrdiff_t edits = -1;
  for (std::ptrdiff_t d = 0; d <= most && edits < 0; ++d) {
    std::vector<std::ptrdiff_t> row(static_cast<std::size_t>(2 * d + 1));
    for (std::ptrdiff_t k = -d; k <= d; k += 2) {
      auto at = [&](std::ptrdiff_t diagonal) {
        return previous[static_cast<std::size_t>(diagonal + d - 1)];
      };
      std::ptrdiff_t x = d == 0                                         ? 0
                         : k == -d || (k != d && at(k - 1) < at(k + 1)) ? at(k + 1)
                                                                        : at(k - 1) + 1;
      std::ptrdiff_t y = x - k;
      while (x < n && y < m && same(x, y)) ++x, ++y;
      row[static_cast<std::size_t>(k + d)] = x;
      if (x >= n && y >= m) edits = d;
    }
    reached.push_back(row);
    previous = std::move(row);
  }
  if (edits < 0) return false;

  // Back from the end: each edit takes one character of `a` out or puts
  // one of `b` in; edits with nothing kept between them are one change.
  std::vector<ChangedStretch> backwards;
  std::ptrdiff_t x = n, y = m;
  for (std::ptrdiff_t d = edits; d > 0; --d) {
    const std::ptrdiff_t k = x - y;
    const std::vector<std::ptrdiff_t>& before = reached[static_cast<std::size_t>(d - 1)];
    auto at = [&](std::ptrdiff_t diagonal) {
      return before[static_cast<std::size_t>(diagonal + d - 1)];
    };
    const bool putIn = k == -d || (k != d && at(k - 1) < at(k + 1));
    const std::ptrdiff_t priorK = putIn ? k + 1 : k - 1;
    const std::ptrdiff_t priorX = at(priorK), priorY = priorX - priorK;
    const std::ptrdiff_t editX = putIn ? priorX : priorX + 1;
    const std::ptrdiff_t editY = putIn ? priorY + 1 : priorY;
    const ChangedStretch edit{static_cast<std::size_t>(priorX), static_cast<std::size_t>(editX),
                              static_cast<std::size_t>(priorY), static_cast<std::size_t>(editY)};
    // Nothing kept after this edit: it joins the change that follows it.
    if (!backwards.empty() && editX == x && editY == y) {
      backwards.back().begin = edit.begin;
      backwards.back().otherBegin = edit.otherBegin;
    } else {
      backwards.push_back(edit);
    }
    x = priorX;
    y = priorY;
  }
  auto unitOf = [](const std::vector<Token>& tokens, std::size_t token, std::size_t size) {
    return token < tokens.size() ? tokens[token].begin : size;
  };
  for (auto change = backwards.rbegin(); change != backwards.rend(); ++change)
    changes.push_back({offset + unitOf(as, change->begin, a.size()),
                       offset + unitOf(as, change->end, a.size()),
                       offset + unitOf(bs, change->otherBegin, b.size()),
                       offset + unitOf(bs, change->otherEnd, b.size())});
  return true;
}

}  // namespace

std::vector<ChangedStretch> DiffLine(std::u16string_view line, std::u16string_view other) {
  std::vector<ChangedStretch> changes;
  if (line == other) return changes;
  std::size_t prefix = 0;
  while (prefix < line.size() && prefix < other.size() && line[prefix] == other[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < line.size() - prefix && suffix < other.size() - prefix &&
         line[line.size() - 1 - suffix] == other[other.size() - 1 - suffix])
    ++suffix;
  const std::u16string_view a = line.substr(prefix, line.size() - prefix - suffix);
  const std::u16string_view b = other.substr(prefix, other.size() - prefix - suffix);
  if (a.size() == b.size())
    DiffInPlace(a, b, prefix, changes);
  else if (!DiffByEdits(a, b, prefix, changes))
    changes.push_back({prefix, prefix + a.size(), prefix, prefix + b.size()});

  // Where the lengths differ, the alignment may keep a separator that is
  // no real agreement: "{15 1E] and" against "@Do you want to  and" keeps
  // the blank after "@Do" and puts "you want to  " in after it.  A kept
  // stretch without letters or digits, no longer than the changes on both
  // sides of it, one of which only takes out or only puts in, joins them.
  auto size = [](const ChangedStretch& c) {
    return std::max(c.end - c.begin, c.otherEnd - c.otherBegin);
  };
  auto oneSided = [](const ChangedStretch& c) {
    return c.end == c.begin || c.otherEnd == c.otherBegin;
  };
  std::vector<ChangedStretch> joined;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const ChangedStretch* left = i == 0 ? nullptr : &changes[i - 1];
    const ChangedStretch& right = changes[i];
    const std::u16string_view gap =
        left == nullptr ? std::u16string_view() : line.substr(left->end, right.begin - left->end);
    if (left != nullptr && (oneSided(*left) || oneSided(right)) && gap.size() <= size(*left) &&
        gap.size() <= size(right) && std::none_of(gap.begin(), gap.end(), IsWordUnit)) {
      joined.back().end = right.end;
      joined.back().otherEnd = right.otherEnd;
    } else {
      joined.push_back(right);
    }
  }
  // What a join took in at an end and both sides share is kept after all.
  for (ChangedStretch& change : joined) {
    while (change.end > change.begin && change.otherEnd > change.otherBegin &&
           line[change.end - 1] == other[change.otherEnd - 1])
      --change.end, --change.otherEnd;
    while (change.end > change.begin && change.otherEnd > change.otherBegin &&
           line[change.begin] == other[change.otherBegin])
      ++change.begin, ++change.otherBegin;
  }
  changes = std::move(joined);

  // Each change widened to the words it touches, over the kept characters
  // around it (the same in both lines), and merged with a change it meets.
  auto touchesWordAtStart = [&](const ChangedStretch& c) {
    return (c.begin < c.end && IsWordUnit(line[c.begin])) ||
           (c.otherBegin < c.otherEnd && IsWordUnit(other[c.otherBegin]));
  };
  auto touchesWordAtEnd = [&](const ChangedStretch& c) {
    return (c.begin < c.end && IsWordUnit(line[c.end - 1])) ||
           (c.otherBegin < c.otherEnd && IsWordUnit(other[c.otherEnd - 1]));
  };
  std::vector<ChangedStretch> places;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    ChangedStretch change = changes[i];
    const std::size_t keptFrom = places.empty() ? 0 : places.back().end;
    while (change.begin > keptFrom && IsWordUnit(line[change.begin - 1]) &&
           touchesWordAtStart(change))
      --change.begin, --change.otherBegin;
    if (!places.empty() && change.begin == places.back().end) {
      places.back().end = change.end;
      places.back().otherEnd = change.otherEnd;
    } else {
      places.push_back(change);
    }
    ChangedStretch& place = places.back();
    const std::size_t keptTo = i + 1 < changes.size() ? changes[i + 1].begin : line.size();
    while (place.end < keptTo && IsWordUnit(line[place.end]) && touchesWordAtEnd(place))
      ++place.end, ++place.otherEnd;
  }
  return places;
}

}  // namespace morvane::cli

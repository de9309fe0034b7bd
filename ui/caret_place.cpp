#include "caret_place.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "coding/passes.h"

namespace morvane::window {
namespace {

// A line cut into tokens: a bracketed group is one, every other character
// one.  Each token is its start and end column.
struct Tokens {
  std::u16string_view line;
  std::vector<Stretch> pieces;

  explicit Tokens(std::u16string_view text) : line(text) {
    std::size_t at = 0;
    for (const Stretch& group : FindByteGroups(text)) {
      for (; at < group.begin; ++at) pieces.push_back({at, at + 1});
      pieces.push_back(group);
      at = group.end;
    }
    for (; at < text.size(); ++at) pieces.push_back({at, at + 1});
  }
  std::u16string_view operator[](std::size_t k) const {
    return line.substr(pieces[k].begin, pieces[k].end - pieces[k].begin);
  }
  std::size_t size() const { return pieces.size(); }
  // The column where token `k` starts; the line's end past the last.
  std::size_t Start(std::size_t k) const { return k < size() ? pieces[k].begin : line.size(); }
};

// A dialogue line holds a few changes; a line with more than this many
// tokens changed is mapped by its shared start and end alone.
constexpr std::ptrdiff_t kMostChanges = 500;

// The pairs of tokens that a shortest edit of `a` into `b` keeps, from
// a[from..aEnd) and b[from..bEnd) (Myers' greedy algorithm), in order; false
// when more than kMostChanges tokens differ.
bool Kept(const Tokens& a, const Tokens& b, std::size_t from, std::size_t aEnd, std::size_t bEnd,
          std::vector<std::pair<std::size_t, std::size_t>>& kept) {
  const auto n = static_cast<std::ptrdiff_t>(aEnd - from);
  const auto m = static_cast<std::ptrdiff_t>(bEnd - from);
  const std::ptrdiff_t most = std::min(n + m, kMostChanges);
  const std::ptrdiff_t offset = most + 1;
  std::vector<std::ptrdiff_t> v(static_cast<std::size_t>(2 * most + 3), 0);
  std::vector<std::vector<std::ptrdiff_t>> trace;
  const auto same = [&](std::ptrdiff_t x, std::ptrdiff_t y) {
    return a[from + static_cast<std::size_t>(x)] == b[from + static_cast<std::size_t>(y)];
  };
  for (std::ptrdiff_t d = 0; d <= most; ++d) {
    trace.push_back(v);
    for (std::ptrdiff_t k = -d; k <= d; k += 2) {
      const auto at = static_cast<std::size_t>(k + offset);
      std::ptrdiff_t x = (k == -d || (k != d && v[at - 1] < v[at + 1])) ? v[at + 1] : v[at - 1] + 1;
      std::ptrdiff_t y = x - k;
      while (x < n && y < m && same(x, y)) ++x, ++y;
      v[at] = x;
      if (x >= n && y >= m) {
        // Back through the trace, collecting the diagonals.
        std::vector<std::pair<std::size_t, std::size_t>> reversed;
        for (std::ptrdiff_t e = d; e > 0; --e) {
          const std::vector<std::ptrdiff_t>& before = trace[static_cast<std::size_t>(e)];
          const std::ptrdiff_t kk = x - y;
          const auto i = static_cast<std::size_t>(kk + offset);
          const bool down = kk == -e || (kk != e && before[i - 1] < before[i + 1]);
          const std::ptrdiff_t previousK = down ? kk + 1 : kk - 1;
          const std::ptrdiff_t previousX = before[static_cast<std::size_t>(previousK + offset)];
          const std::ptrdiff_t previousY = previousX - previousK;
          const std::ptrdiff_t startX = down ? previousX : previousX + 1;
          while (x > startX) {
            --x, --y;
            reversed.emplace_back(from + static_cast<std::size_t>(x),
                                  from + static_cast<std::size_t>(y));
          }
          x = previousX;
          y = previousY;
        }
        while (x > 0) {
          --x, --y;
          reversed.emplace_back(from + static_cast<std::size_t>(x),
                                from + static_cast<std::size_t>(y));
        }
        kept.insert(kept.end(), reversed.rbegin(), reversed.rend());
        return true;
      }
    }
  }
  return false;
}

// The length of the phrase a dictionary code stands for, or 0 when the
// group is no dictionary code.
std::size_t PhraseLength(std::u16string_view group) {
  static const std::vector<std::uint8_t> lengths = [] {
    std::vector<std::uint8_t> byValue(1 << 16, 0);
    for (const Row& row : kDictionary)
      byValue[static_cast<std::size_t>(CodeValue(row.code))] =
          static_cast<std::uint8_t>(row.phrase.size());
    return byValue;
  }();
  const std::int32_t value = CodeValue(group);
  return value < 0 ? 0 : lengths[static_cast<std::size_t>(value)];
}

// How wide the tokens [from, to) of `side` are in the other text: a code
// as its phrase, any other token as itself.
std::vector<std::size_t> WidthsInOther(const Tokens& side, std::size_t from, std::size_t to) {
  std::vector<std::size_t> widths;
  for (std::size_t k = from; k < to; ++k) {
    const std::size_t phrase = PhraseLength(side[k]);
    widths.push_back(phrase != 0 ? phrase : side[k].size());
  }
  return widths;
}

std::size_t Sum(const std::vector<std::size_t>& widths) {
  std::size_t sum = 0;
  for (const std::size_t width : widths) sum += width;
  return sum;
}

}  // namespace

std::size_t CaretColumnAfter(std::u16string_view before, std::u16string_view after,
                             std::size_t column) {
  if (before == after) return std::min(column, after.size());
  const Tokens a(before), b(after);
  // The token the caret is in or before, and whether it is inside it.
  const std::size_t token = static_cast<std::size_t>(
      std::upper_bound(a.pieces.begin(), a.pieces.end(), column,
                       [](std::size_t c, const Stretch& piece) { return c < piece.end; }) -
      a.pieces.begin());
  const bool inside = token < a.size() && column > a.pieces[token].begin;

  // The tokens both lines start and end with, then the rest compared.
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head &&
         a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
    ++tail;
  std::vector<std::pair<std::size_t, std::size_t>> kept;
  for (std::size_t k = 0; k < head; ++k) kept.emplace_back(k, k);
  // With too many changes to compare, the whole middle is one change.
  (void)Kept(a, b, head, a.size() - tail, b.size() - tail, kept);
  for (std::size_t k = 0; k < tail; ++k)
    kept.emplace_back(a.size() - tail + k, b.size() - tail + k);
  std::sort(kept.begin(), kept.end());

  // The kept pair at or after the caret's token, and the one before it.
  const auto next =
      std::lower_bound(kept.begin(), kept.end(), std::make_pair(token, std::size_t{0}));
  if (next != kept.end() && next->first == token) {
    // The caret's token is shared: before it, or inside it (past its end
    // then, as a group is never entered).
    return inside ? b.pieces[next->second].end : b.Start(next->second);
  }
  // The caret's token changed.  The changed stretch around it runs from
  // the kept pair before to the kept pair after.
  const std::size_t changeStartA = next == kept.begin() ? 0 : std::prev(next)->first + 1;
  const std::size_t changeStartB = next == kept.begin() ? 0 : std::prev(next)->second + 1;
  const std::size_t changeEndB = next == kept.end() ? b.size() : next->second;
  const std::size_t changeEndA = next == kept.end() ? a.size() : next->first;
  if (token == changeStartA && !inside) return b.Start(changeStartB);

  // Within the change, codes expanded (their phrases as wide as the new
  // side) or made (the phrases they replace as wide as the old side) tell
  // where each token went.
  const std::size_t startA = a.Start(changeStartA), startB = b.Start(changeStartB);
  const std::size_t lengthA = a.Start(changeEndA) - startA, lengthB = b.Start(changeEndB) - startB;
  const std::vector<std::size_t> expanded = WidthsInOther(a, changeStartA, changeEndA);
  if (Sum(expanded) == lengthB) {
    std::size_t at = startB;
    for (std::size_t k = changeStartA; k < token; ++k) at += expanded[k - changeStartA];
    return inside ? at + expanded[token - changeStartA] : at;
  }
  const std::vector<std::size_t> made = WidthsInOther(b, changeStartB, changeEndB);
  if (Sum(made) == lengthA) {
    std::size_t from = startA;
    for (std::size_t k = changeStartB; k < changeEndB; ++k) {
      if (column == from) return b.Start(k);
      from += made[k - changeStartB];
      if (column < from) return b.pieces[k].end;
    }
  }
  return b.Start(changeEndB);
}

}  // namespace morvane::window

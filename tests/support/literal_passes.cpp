/*
 * Compresses and decompresses by plain repeated search and splice. LiteralPass takes the rows in
 * order, each working on the text the earlier rows left, and ReplaceAllLiterally searches again
 * from the start after each splice until LiteralFind returns 0. The two directions differ in which
 * side of the row is looked for and in whether windows over a byte group are refused.
 */
#include "support/literal_passes.h"

#include <array>

#include "coding/dictionary.h"
#include "support/literal_groups.h"
#include "support/literal_windows1252.h"

namespace morvane::oracle {
namespace {

// The value the search gives a unit: its Windows-1252 byte, the unit
// itself up to U+00FF, and 0 for every other unit.
int MapUnit(char16_t unit) {
  if (unit <= 255) return unit;
  return LiteralWindows1252Byte(unit).value_or(0);
}

// The value of the same letter in the other case, written out as pairs.
int Partner(int value) {
  // These pairs don't lie 32 apart, so they are listed; the ranges below leave out 215 and 247,
  // and 223 has no partner either.
  static const std::array<std::array<int, 2>, 4> kPairs = {
      {{138, 154}, {140, 156}, {142, 158}, {159, 255}}};
  for (const auto& pair : kPairs) {
    if (value == pair[0]) return pair[1];
    if (value == pair[1]) return pair[0];
  }
  const bool upper =
      (value >= 'A' && value <= 'Z') || (value >= 0xC0 && value <= 0xDE && value != 0xD7);
  const bool lower =
      (value >= 'a' && value <= 'z') || (value >= 0xE0 && value <= 0xFE && value != 0xF7);
  if (upper) return value + 32;
  if (lower) return value - 32;
  return -1;
}

// Returns the number of splices.
std::size_t ReplaceAllLiterally(std::u16string& txt, std::u16string_view look,
                                std::u16string_view replace, bool guardGroups) {
  for (std::size_t splices = 0;; ++splices) {
    const std::u16string& current = txt;
    // Groups are looked for in the text as spliced so far, not in the one first given.
    const std::int32_t c = LiteralFind(1, current, look, [&](std::size_t begin, std::size_t end) {
      return guardGroups && OverlapsByteGroup(current, begin, end);
    });
    if (c <= 0) return splices;
    // `c` counts from 1: for c = 3, two units stay in front of the splice.
    const std::size_t head = static_cast<std::size_t>(c) - 1;
    std::u16string next = txt.substr(0, head);
    next += replace;
    next += txt.substr(head + look.size());
    txt = next;
  }
}

// Every row in dictionary order, compressing (phrase to code, refusing
// windows over a group) or decompressing (code to phrase).
std::u16string LiteralPass(const Table& table, std::u16string_view str, bool compress,
                           std::size_t* replaced) {
  std::u16string working(str);
  std::size_t splices = 0;
  for (const Row& row : table.rows())
    splices += compress ? ReplaceAllLiterally(working, row.phrase, row.code, true)
                        : ReplaceAllLiterally(working, row.code, row.phrase, false);
  if (replaced != nullptr) *replaced = splices;
  return working;
}

}  // namespace

std::int32_t LiteralFind(std::int32_t start, std::u16string_view text, std::u16string_view pattern,
                         const Refusal& refused) {
  const std::int64_t T = static_cast<std::int64_t>(text.size());
  const std::int64_t L = static_cast<std::int64_t>(pattern.size());
  if (T == 0 || L == 0) return 0;
  // Indexes are signed, as the steps are written; these read at them.
  auto textAt = [text](std::int64_t i) { return text[static_cast<std::size_t>(i)]; };
  auto patternAt = [pattern](std::int64_t i) { return pattern[static_cast<std::size_t>(i)]; };
  std::array<std::int64_t, 256> skip;
  auto skipOf = [&skip](int value) -> std::int64_t& {
    return skip[static_cast<std::size_t>(value)];
  };
  skip.fill(L);
  for (std::int64_t i = 0; i < L; ++i) {
    const int m = MapUnit(patternAt(i));
    // Later units overwrite earlier ones, leaving the distance from a value's last place to the
    // pattern's end: for "abc", 2 for a and A, 1 for b and B, 0 for c and C, and 3 for other
    // values.
    skipOf(m) = L - 1 - i;
    if (Partner(m) >= 0) skipOf(Partner(m)) = L - 1 - i;
  }
  // The 0-based index of the window's last unit: 2 for a 3-unit pattern and start 1. `start` must
  // be at least 1.
  std::int64_t e = L + start - 2;
  while (e <= T - 1) {
    const std::int64_t k = skipOf(MapUnit(textAt(e)));
    if (k != 0) {
      e += k;
      continue;
    }
    bool equal = true;
    // The last unit has already matched through its skip of 0. The others are compared by their
    // low bytes without bit 0x20, which is looser than a case match: 0x40 and 0x60 count as equal.
    for (std::int64_t i = 1; i <= L - 1 && equal; ++i)
      equal = ((textAt(e - i) ^ patternAt(L - 1 - i)) & 0xDF) == 0;
    if (equal &&
        !(refused && refused(static_cast<std::size_t>(e - L + 1), static_cast<std::size_t>(e))))
      return static_cast<std::int32_t>(e - L + 2);
    // A window that fails or is refused moves on by a single unit, so overlapping windows still
    // get their turn.
    e += 1;
  }
  return 0;
}

std::u16string LiteralCompressPass(std::u16string_view str, std::size_t* replaced,
                                   const Table& table) {
  return LiteralPass(table, str, true, replaced);
}

std::u16string LiteralDecompressPass(std::u16string_view str, std::size_t* replaced,
                                     const Table& table) {
  return LiteralPass(table, str, false, replaced);
}

}  // namespace morvane::oracle

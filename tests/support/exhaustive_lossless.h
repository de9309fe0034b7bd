// The lossless mode's answer found the slow way, to check the engine's
// search against: every placement of exact phrases (code unit for code
// unit, none overlapping another or a bracketed byte group) written as
// codes, each put to the literal model's decompress pass.  Nothing is
// shared with the engines but the dictionary's data.  The placements grow
// exponentially with the phrases a text holds: for short texts only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "coding/dictionary.h"

namespace morvane::oracle {

struct ExhaustiveLossless {
  // The fewest game bytes of a placement whose decompress is the text, and
  // that placement's text; nothing where no placement comes back.
  std::optional<std::size_t> bytes;
  std::u16string text;
  std::size_t placements = 0;  // how many there are
};

// With the rows of `table`.  Gives up (returns nothing at all) where the
// text has more than `mostOccurrences` occurrences of phrases.
std::optional<ExhaustiveLossless> CompressLosslesslyByTrying(std::u16string_view text,
                                                             std::size_t mostOccurrences,
                                                             const Table& table = Table::BuiltIn());

// A text's game bytes, counted from the literal models' groups: a group
// the bytes it writes, every other unit one.
std::size_t LiteralGameBytes(std::u16string_view text);

}  // namespace morvane::oracle

// Plain models of compressing with exact-case phrases only, to measure the
// lossless pass against: no automaton, every phrase looked for on its own
// with the standard library's find, the groups those of literal_groups.h.
// Nothing is shared with the engines but the dictionary's data.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "coding/dictionary.h"

namespace morvane::oracle {

// Each with the rows of `table`.

// Row by row in the table's order, longest phrase first, every occurrence
// of the phrase exactly as written, from left to right, that overlaps
// neither a bracketed byte group nor a code an earlier row wrote.
std::u16string GreedyExactCompress(std::u16string_view text, const Table& table = Table::BuiltIn());

// The most game bytes that codes for such occurrences, none overlapping
// another, can save: a code takes 2 bytes in place of its phrase.
std::size_t MostBytesSaved(std::u16string_view text, const Table& table = Table::BuiltIn());

// The text with codes for such occurrences saving that many bytes: of
// those, the one that takes the longer piece at the first place two differ,
// and of equal phrases the first row's.  Whether the decompress pass gives
// it back is not looked at.
std::u16string FewestBytesExactCompress(std::u16string_view text,
                                        const Table& table = Table::BuiltIn());

}  // namespace morvane::oracle

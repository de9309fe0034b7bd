// The literal model of the passes: every search from position 1 of the text
// as the last splice left it, a whole new text built for every splice, and
// a search written step by step from its description, with no table cached.
// It has its own Windows-1252 table and its own byte-group finder
// (literal_groups.h), and shares nothing with the engines under test but
// the dictionary's data, so a fault of theirs is not its fault too.  Slow
// on purpose; the engines are checked against it, never against
// themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "coding/dictionary.h"

namespace morvane::oracle {

// The search: 1-based position of the first window, in scan order, that
// passes both comparisons and that `refused` (when given) does not refuse;
// 0 when there is none.  `refused(begin, end)` gets 0-based code unit
// indexes of the window's first and last code unit.
using Refusal = std::function<bool(std::size_t begin, std::size_t end)>;
std::int32_t LiteralFind(std::int32_t start, std::u16string_view text, std::u16string_view pattern,
                         const Refusal& refused = nullptr);

// The two passes over the rows of `table`, in its order.  `replaced`, when
// given, receives the number of splices.
std::u16string LiteralCompressPass(std::u16string_view str, std::size_t* replaced = nullptr,
                                   const Table& table = Table::BuiltIn());
std::u16string LiteralDecompressPass(std::u16string_view str, std::size_t* replaced = nullptr,
                                     const Table& table = Table::BuiltIn());

}  // namespace morvane::oracle

// The literal model of the passes: every search from position 1 of the text
// as the last splice left it, a whole new text built for every splice, and
// a search written step by step from its description, with no table cached
// and nothing shared with the engines under test but the dictionary's data.
// Slow on purpose; the engines are checked against it, never against
// themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace morvane::oracle {

// The search: 1-based position of the first window, in scan order, that
// passes both comparisons and that `refused` (when given) does not refuse;
// 0 when there is none.  `refused(begin, end)` gets 0-based code unit
// indexes of the window's first and last code unit.
using Refusal = std::function<bool(std::size_t begin, std::size_t end)>;
std::int32_t LiteralFind(std::int32_t start, std::u16string_view text, std::u16string_view pattern,
                         const Refusal& refused = nullptr);

// Whether the 0-based code units [begin, end] overlap a bracketed byte
// group of `text`: "[", two hex digits, any number of (blank, two hex
// digits), "]".
bool OverlapsByteGroup(std::u16string_view text, std::size_t begin, std::size_t end);

std::u16string LiteralCompressPass(std::u16string_view str);
std::u16string LiteralDecompressPass(std::u16string_view str);

}  // namespace morvane::oracle

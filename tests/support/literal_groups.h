// The bracketed byte groups as the literal models see them: "[", two hex
// digits of either case, any number of (blank, two hex digits), "]".
// Written here from that description, apart from the engines' parser, so
// that a fault in one is not shared by the models checking it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace morvane::oracle {

// Whether the 0-based code units [begin, end] overlap a group of `text`.
bool OverlapsByteGroup(std::u16string_view text, std::size_t begin, std::size_t end);

// For every code unit of `text`, whether a group holds it.
std::vector<bool> InByteGroup(std::u16string_view text);

}  // namespace morvane::oracle

// Random texts built to find where an engine and the literal model part:
// phrases and codes in mixed case, bracketed byte groups, the characters
// the search's loose comparison confuses, runs of blanks and line breaks.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "coding/dictionary.h"

namespace morvane::oracle {

// A text of about `pieces` pieces drawn with `random`, its phrases and
// codes those of `table`.
std::u16string TrickyText(std::mt19937& random, int pieces, const Table& table = Table::BuiltIn());

// A short text for the lossless mode's search: `pieces` pieces, each a
// phrase or a piece of one, blanks, "x"s, or a look-alike of a code
// ("{15 A0]", "[15 a0]", U+0000 for its blank) or one cut short ("[15 A0"),
// so that codes before a look-alike may move the decompress pass's scans
// onto it or off it.  Its phrases and codes are those of `table`.
std::u16string LookalikeText(std::mt19937& random, int pieces,
                             const Table& table = Table::BuiltIn());

// The ways of bending a code into a look-alike that the decompress pass's
// loose comparison may still take: "{" for "[", U+0000 for the blank,
// lower-case digits, a "{" in front, the "]" dropped.
inline constexpr unsigned kCodeBends = 5;
// `code` bent the `bend`th way (below kCodeBends).
void BendCode(std::u16string& code, unsigned bend);

}  // namespace morvane::oracle

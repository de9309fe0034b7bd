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

}  // namespace morvane::oracle

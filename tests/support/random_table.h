// Random tables for the differential tests and the fuzzers: phrases over
// small alphabets holding the characters the search confuses ("@" and "`",
// letters in both cases, blanks, hexadecimal digits that make a phrase part
// of a code), sharing prefixes and suffixes, lying inside one another.
#pragma once

#include <random>

#include "coding/dictionary.h"

namespace morvane::oracle {

// A table the passes take, of 1 to `mostRows` rows.
Table RandomTable(std::mt19937& random, int mostRows = 40);

}  // namespace morvane::oracle

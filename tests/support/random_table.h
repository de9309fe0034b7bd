// Tables for the tests, fuzzers and benchmarks.  Random ones: phrases over
// small alphabets holding the characters the search confuses ("@" and "`",
// letters in both cases, blanks, hexadecimal digits that make a phrase part
// of a code), sharing prefixes and suffixes, lying inside one another.
#pragma once

#include <random>
#include <string>

#include "coding/dictionary.h"

namespace morvane::oracle {

// A table the passes take, of 1 to `mostRows` rows.
Table RandomTable(std::mt19937& random, int mostRows = 40);

// The built-in rows loaded as a table of their own, as `--table` loads the
// file `table` writes; made once.
const Table& LoadedCopyOfBuiltIn();

// The rows a line each, "[15 1E]=phrase|", for a failing test's message.
std::string Listing(const Table& table);

}  // namespace morvane::oracle

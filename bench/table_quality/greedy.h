// The plain greedy table generator (greedy_table.cpp has the tool).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "coding/dictionary.h"

namespace morvane::bench {

struct GreedyPick {
  std::string phrase;
  std::int64_t saving;  // game bytes on the training text, when it was taken
};

struct GreedyTable {
  std::vector<GreedyPick> picks;  // in the order taken
  std::vector<TableRow> rows;     // longest first, the built-in codes in order
  std::string problem;            // why there is no table, or empty
};

// The table chosen for `text` (Windows-1252 bytes), of at most `rows`
// rows (up to kRowCount) and `chars` phrase characters in all; `exact`
// counts phrases as written, else ignoring letter case.
GreedyTable ChooseGreedyTable(const std::string& text, bool exact, std::size_t rows,
                              std::size_t chars);

// The phrase characters of the built-in rows, all told.
std::size_t BuiltInPhraseChars();

}  // namespace morvane::bench

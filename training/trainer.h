// A table chosen for the user's own scripts: the phrases that make them
// smallest in game bytes under the passes' real rules.
//
// The rows keep the shape the game's decoder takes in place of the
// built-in table: by default the built-in codes in their order, phrases
// of 3 to 16 characters longest first, and no more phrase characters in
// all than the built-in rows hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "coding/passes.h"

namespace morvane::training {

// The phrase characters of the built-in rows in all.
std::size_t BuiltInPhraseCharacters();

// The codes of a table of `rows` rows (at most kMostRows): the built-in
// rows' codes in their order, then the values of banks 15 to 17 that no
// built-in row takes, lowest first.
std::vector<std::uint16_t> TableCodes(std::size_t rows);

// How far training has come, for a progress line.
struct TrainingProgress {
  std::size_t round = 0;   // counted from 1
  std::size_t rounds = 0;  // the most there will be
  // The best table's game bytes out so far, measured by the pass; 0 before
  // the first is measured.
  std::size_t bestBytesOut = 0;
  std::size_t bytesIn = 0;
};

struct TrainingSettings {
  // Train for Pass::LosslessCompress: phrases matched exactly, letter case
  // kept.  Otherwise for Pass::Compress, letter case ignored.
  bool lossless = false;
  std::size_t rows = kRowCount;  // the most rows, 1 to kMostRows
  // The most phrase characters in all; 0: as many as the built-in rows hold.
  std::size_t maxCharacters = 0;
  // How the measuring passes run; their table is not used.
  EngineSettings engine;
  // Told after each round; may be empty.
  std::function<void(const TrainingProgress&)> progress;
};

// Chooses the rows for `texts` (each a script's text, every line break
// CR LF, as the passes take it): rows that ProblemsOf finds nothing in, in
// table order, or none when the texts hold no phrase worth a row.  Throws
// std::invalid_argument when the settings break the table's shape (no
// rows, more than kMostRows, fewer characters than one phrase needs), and
// std::length_error for texts of 2^32 code units or more in all.
std::vector<TableRow> Train(std::span<const std::u16string_view> texts,
                            const TrainingSettings& settings);

// The game bytes of `texts` after `pass` with `table`, summed; each text
// is passed on its own, as the tool passes each file.  Nothing when the
// lossless pass refuses a text (one that holds a code).  Throws what
// RunPass throws.
std::optional<std::size_t> BytesOut(Pass pass, const Table& table, const EngineSettings& engine,
                                    std::span<const std::u16string_view> texts);

}  // namespace morvane::training

// The check every engine must pass on a text: both passes, and the
// decompress pass on the compressed text, each equal, text and count, to
// what a reference engine (the literal model unless told otherwise) makes
// of the same input.  And the check of the lossless mode.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "support/engines.h"

namespace morvane::oracle {

// Where an engine parts from the reference.
struct Disagreement {
  std::string_view engine;
  std::string_view pass;  // "compress", "decompress", ... or what went wrong
  std::u16string input;
  std::u16string actual, expected;
  std::size_t actualCount = 0, expectedCount = 0;

  // The engine, the pass, the first code unit where the texts differ with
  // the units around it, the counts where they differ, and the input.
  std::string Describe() const;
};

// Runs every engine and every settings variant but the reference on
// `text`, with the rows of `table`, and returns the first place one parts
// from `reference`, or nothing when all agree.
std::optional<Disagreement> CheckEngines(std::u16string_view text,
                                         const Engine& reference = LiteralModel(),
                                         const Table& table = Table::BuiltIn());

// Checks the lossless mode with the rows of `table` on `text` against the
// literal decompress pass and the plain models of exact_parses.h: refused
// only when that pass changes the text and neither the plain exact parse
// (CompressExactlyUnchecked) nor the model's parse in the fewest bytes
// (FewestBytesExactCompress) comes back, naming the leftmost window that
// the literal search finds for a row's code in the text; otherwise brought
// back exactly by it, every code the mode wrote expanded and no other, in
// no fewer game bytes than the model's parse, and in no more than either
// parse where that one comes back (the model's where the mode says its
// answer is the fewest).  And the same outcome, in small pieces on several
// threads too, as with the whole text parsed at once.  And the mode on the
// text's Windows-1252 bytes (ByteLosslessRuns) giving what it gives on the
// text in UTF-16, FindExpandableCode on them naming that window: where
// some characters have no byte, on the text with stand-ins for them
// (WithWindows1252Characters), which is first checked as the text is.
std::optional<Disagreement> CheckLossless(std::u16string_view text,
                                          const Table& table = Table::BuiltIn());

}  // namespace morvane::oracle

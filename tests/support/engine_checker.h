// The check every engine must pass on a text: both passes, and the
// decompress pass on the compressed text, each equal, text and count, to
// what a reference engine (the literal model unless told otherwise) makes
// of the same input.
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
  std::string_view pass;  // "compress", "decompress", "decompress of the compressed text"
  std::u16string input;
  std::u16string actual, expected;
  std::size_t actualCount = 0, expectedCount = 0;

  // The engine, the pass, the first code unit where the texts differ with
  // the units around it (or the two counts), and the input.
  std::string Describe() const;
};

// Runs every engine but the reference on `text` and returns the first
// place one parts from `reference`, or nothing when all agree.
std::optional<Disagreement> CheckEngines(std::u16string_view text,
                                         const Engine& reference = LiteralModel());

}  // namespace morvane::oracle

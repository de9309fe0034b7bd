// The pass that a run makes over a script's text: the engines' pass, with
// what they cannot take turned into a refusal at its place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "coding/passes.h"

namespace morvane::cli {

// The lossless pass searches the whole text with InString, whose positions
// stop short of 2^31.
inline constexpr std::size_t kLosslessMaxUnits = (std::size_t{1} << 31) - 1;

// Runs `pass` over `text` (see file_text.h) on the threads `settings` give
// and sets `codes` to the codes written or expanded.  Throws RefusedText
// where the lossless pass cannot give the text back: one that holds a
// code, or one longer than `losslessMaxUnits` code units.  `fewestKnown`,
// when given, is set to whether the lossless form (or refusal) is known to
// have the fewest game bytes, not only to be the best the search found
// within its bound (always so for the default passes).
std::u16string PassText(Pass pass, std::u16string_view text, std::size_t& codes,
                        const EngineSettings& settings = {},
                        std::size_t losslessMaxUnits = kLosslessMaxUnits,
                        bool* fewestKnown = nullptr);

// The same, the result delivered to `out` as it is made.
void PassText(Pass pass, std::u16string_view text, std::size_t& codes, ResultSink& out,
              const EngineSettings& settings = {},
              std::size_t losslessMaxUnits = kLosslessMaxUnits, bool* fewestKnown = nullptr);

// The same of a text in Windows-1252 bytes, a byte a character, the result
// in the same bytes.
std::string PassText(Pass pass, std::string_view text, std::size_t& codes,
                     const EngineSettings& settings = {},
                     std::size_t losslessMaxUnits = kLosslessMaxUnits, bool* fewestKnown = nullptr);
void PassText(Pass pass, std::string_view text, std::size_t& codes, ByteResultSink& out,
              const EngineSettings& settings = {},
              std::size_t losslessMaxUnits = kLosslessMaxUnits, bool* fewestKnown = nullptr);

// What the tool says of a lossless form that is the best the search found
// within its bound, not known to have the fewest game bytes.
inline constexpr const char* kBestFoundNote =
    "the --lossless form is the best found, not known to have the fewest game bytes: near "
    "look-alikes of codes the search for them reached its bound";

}  // namespace morvane::cli

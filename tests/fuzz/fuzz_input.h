// What the passes' and the lossless mode's fuzzers share: how an input's
// bytes become a text, and how a disagreement is reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "support/engine_checker.h"

namespace morvane::fuzz {

// Runs `check` on the text of the input and aborts, which the fuzzer
// takes for a finding, when it reports a disagreement.  Input bytes are
// Windows-1252 characters, except that 0xFF followed by two bytes writes
// any code unit (little-endian): so a plain file of dialogue is a useful
// input as it stands, and every code unit stays reachable.  The text is
// cut to `maxUnits`.
using Check = std::function<std::optional<oracle::Disagreement>(std::u16string_view text)>;
void CheckInput(const std::uint8_t* data, std::size_t size, std::size_t maxUnits,
                const Check& check);

}  // namespace morvane::fuzz

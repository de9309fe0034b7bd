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

// The same, the check run with a table.  An input that starts with the
// byte 0xFE runs with a random table in place of the built-in rows: the
// four bytes after it seed the table (support/random_table.h; the first of
// them, odd, lets it have up to 200 rows, else 30), and the rest is the
// text; where the check reports a disagreement, the table is printed with
// it.  Any other input runs with the built-in rows, the text as it stands,
// so that a plain file of dialogue is still an input and the seeds kept
// before tables keep their meaning.
using TableCheck = std::function<std::optional<oracle::Disagreement>(std::u16string_view text,
                                                                     const Table& table)>;
void CheckInputWithTable(const std::uint8_t* data, std::size_t size, std::size_t maxUnits,
                         const TableCheck& check);

}  // namespace morvane::fuzz

// The figures --stats prints.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "text/line_breaks.h"

namespace morvane::cli {

struct TextFigures {
  std::size_t characters = 0;
  std::size_t gameBytes = 0;  // each bracketed byte group counts its bytes
};

// The figures of `text` as the file writes it: the passes' CR LF of a
// break that the file writes as LF or CR counts as one character.
TextFigures Measure(std::u16string_view text, const text::LineEndings& endings);

// One "name: value" line per figure.  A byte order mark is not counted.
std::string FormatStats(Pass pass, const TextFigures& in, const TextFigures& out,
                        std::size_t codes);

}  // namespace morvane::cli

// The figures --stats prints, and the totals of --report.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "cli/script_text/text_figures.h"
#include "coding/passes.h"
#include "text/line_breaks.h"

namespace morvane::cli {

// The figures of a pass over one text, or over all of a run's.
struct PassFigures {
  TextFigures in, out;
  std::size_t codes = 0;  // written or expanded
  PassFigures& operator+=(const PassFigures& more) {
    in += more.in;
    out += more.out;
    codes += more.codes;
    return *this;
  }
  // Game bytes in less game bytes out: negative when the text grew.
  long long SavedBytes() const;
  // SavedBytes() in per cent of the game bytes in, to one decimal.
  double SavedPercent() const;
};

// The figures of `text` as the file writes it: the passes' CR LF of a
// break that the file writes as LF or CR counts as one character.  A long
// text is counted on up to `threads` threads (0: as many as the cores this
// process may run on).
TextFigures Measure(std::u16string_view text, const text::LineEndings& endings,
                    unsigned threads = 1);

// What --lossless would give beside the default compress.
struct LosslessBeside {
  bool measured = false;
  // The game bytes out; unset where some text has no lossless form.
  std::optional<std::size_t> gameBytes;
};

// One "name: value" line per figure.  A byte order mark is not counted.
// Decompress tells the growth, not a saving below zero.
std::string FormatStats(Pass pass, const PassFigures& figures, const LosslessBeside& lossless = {});

// The same figures as the members of one JSON object.
nlohmann::ordered_json StatsJson(Pass pass, const PassFigures& figures,
                                 const LosslessBeside& lossless = {});

}  // namespace morvane::cli

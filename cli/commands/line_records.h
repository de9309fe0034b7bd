// The figures of every line of a text and its result, for --report.
//
// No phrase, code or look-alike of one holds a line break, so a pass
// never joins or splits lines: line k of the result comes from line k of
// the text, and its figures are found by reading the two side by side.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "cli/commands/run_options.h"
#include "cli/commands/stats.h"
#include "cli/script_text/file_text.h"
#include "coding/passes.h"

namespace morvane::cli {

struct LineRecord {
  std::size_t line = 0;  // 1-based
  // A line's figures include its line break, so that a text's records add
  // up to the figures of the whole text.
  PassFigures figures;
  // The line's break as the file writes it: 0 (the last line, unended),
  // 1 (LF or CR) or 2 (CR LF); the same in and out.
  std::size_t breakLength = 0;
  // The game bytes before the line in its file, in and out, its breaks
  // counted as the file writes them: a pointer table's offsets.
  std::size_t offsetIn = 0, offsetOut = 0;
  // The line's text, without its break, in and out.
  std::u16string_view textIn, textOut;
  // Compress only: the game bytes of the line compressed by --lossless,
  // unset where it has none (it holds a code); and whether the default
  // compress, then decompress, would give the line back changed.
  std::optional<std::size_t> losslessGameBytes;
  bool roundTripChanges = false;
};

// Calls `record` for each line of `input`, of which `result` is what
// `pass` made.  Compressing runs the passes again to find the other
// figures, on the threads that `settings` give.
void MeasureLines(Pass pass, const FileText& input, std::u16string_view result,
                  const EngineSettings& settings,
                  const std::function<void(const LineRecord&)>& record);

}  // namespace morvane::cli

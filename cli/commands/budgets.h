// --max-bytes and --max-total-bytes: the lines and files of a result that
// hold more game bytes than a budget allows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands/run_options.h"
#include "text/line_breaks.h"

namespace morvane::cli {

// One line, or a file's total, over its budget.
struct Overrun {
  std::size_t line = 0;  // 1-based; 0 for the file's total
  std::size_t gameBytes = 0;
  std::size_t allowed = 0;
};

// Every line of `result` (the passes' text, every break CR LF) over
// `budgets.line`, its break not counted, in line order, then the total
// over `budgets.file`, its breaks counted as `endings` has the file write
// them.  Counted on up to `threads` threads (0: as many as the cores).
std::vector<Overrun> FindOverruns(std::u16string_view result, const text::LineEndings& endings,
                                  const Budgets& budgets, unsigned threads);

// "64 game bytes, 4 over the 60 allowed".
std::string DescribeOverrun(const Overrun& overrun);

// "morvane-cli: NAME:LINE: 64 game bytes, 4 over the 60 allowed", or
// "morvane-cli: NAME: ..." for the file's total, ended by a line break.
std::string OverrunMessage(const std::string& name, const Overrun& overrun);

}  // namespace morvane::cli

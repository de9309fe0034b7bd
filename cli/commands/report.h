// The file --report writes: one record for every line of every input.
//
// CSV (RFC 4180: a header row, CR LF after every record, fields quoted
// where they hold a comma, a quote or a line break) for a name ending in
// .csv; JSON for one ending in .json: {"records": [...], "totals": {...}},
// one record a line, the totals the figures --stats=json shows and more;
// JSON Lines for .jsonl or standard output: a record a line, then
// {"totals": {...}}.  New fields go after the old ones, for readers that
// count columns.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands/line_records.h"
#include "cli/commands/run_options.h"

namespace morvane::cli {

// The format for a report named `path`, from its ending in any letter case;
// nothing for any other ending.  Standard output ("-") gets JSON Lines.
std::optional<ReportFormat> ReportFormatOf(const std::string& path);

class ReportWriter {
 public:
  // `write` takes the report's bytes in order.
  ReportWriter(ReportFormat format, Pass pass, std::function<void(std::string_view)> write);

  void Add(const std::string& file, const LineRecord& record);
  // Writes what follows the last record.
  void Finish();

 private:
  ReportFormat format_;
  Pass pass_;
  std::function<void(std::string_view)> write_;
  std::string buffer_;
  std::size_t records_ = 0;
  PassFigures totals_;
  std::size_t losslessGameBytes_ = 0;
  std::size_t linesWithoutLossless_ = 0;
  std::size_t linesChanged_ = 0;
};

}  // namespace morvane::cli

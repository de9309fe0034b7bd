// The file --report writes: one record for every line of every input.
//
// CSV (RFC 4180: a header row, CR LF after every record, fields quoted
// where they hold a comma, a quote or a line break) for a name ending in
// .csv; JSON for one ending in .json: {"records": [...], "totals": {...}},
// one record a line, the totals the figures --stats=json shows and more.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands/line_records.h"

namespace morvane::cli {

enum class ReportFormat { Csv, Json };

// The format for a report named `path`, from its ending in any letter case;
// nothing for any other ending.
std::optional<ReportFormat> ReportFormatOf(const std::string& path);

class ReportWriter {
 public:
  // `write` takes the report's bytes in order.
  ReportWriter(ReportFormat format, Pass pass, std::function<void(std::string_view)> write);

  void Add(const std::string& file, const LineRecord& record);
  // Writes what follows the last record.
  void Finish();

 private:
  bool json_;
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

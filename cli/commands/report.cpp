#include "cli/commands/report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

#include "cli/files/standard_stream.h"
#include "text/utf8.h"

namespace morvane::cli {
namespace {

// Records are handed on once about this many bytes are ready.
constexpr std::size_t kWriteBytes = 256 * 1024;

constexpr const char* kCsvHeader =
    "file,line,characters_in,characters_out,game_bytes_in,game_bytes_out,codes,"
    "lossless_game_bytes,round_trip_changes,offset_in,offset_out,game_bytes_in_no_break,"
    "game_bytes_out_no_break,line_break_bytes,text_in,text_out\r\n";

std::string CsvField(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (const char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// A file name need not be UTF-8; JSON has to be.
std::string Dump(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Reports are UTF-8 whatever the encoding of the scripts.
std::string Utf8(std::u16string_view text) {
  std::string bytes;
  text::AppendUtf8(text, bytes);
  return bytes;
}

}  // namespace

std::optional<ReportFormat> ReportFormatOf(const std::string& path) {
  if (path == kStandardStream) return ReportFormat::JsonLines;
  std::string name = path;
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (name.ends_with(".csv")) return ReportFormat::Csv;
  if (name.ends_with(".json")) return ReportFormat::Json;
  if (name.ends_with(".jsonl")) return ReportFormat::JsonLines;
  return std::nullopt;
}

ReportWriter::ReportWriter(ReportFormat format, Pass pass,
                           std::function<void(std::string_view)> write)
    : format_(format), pass_(pass), write_(std::move(write)) {
  buffer_ = format_ == ReportFormat::Json  ? "{\"records\":["
            : format_ == ReportFormat::Csv ? kCsvHeader
                                           : "";
}

void ReportWriter::Add(const std::string& file, const LineRecord& record) {
  const bool compressing = pass_ != Pass::Decompress;
  const PassFigures& figures = record.figures;
  totals_ += figures;
  if (compressing) {
    if (record.losslessGameBytes)
      losslessGameBytes_ += *record.losslessGameBytes;
    else
      ++linesWithoutLossless_;
    linesChanged_ += record.roundTripChanges;
  }

  const std::size_t breakLength = record.breakLength;
  if (format_ != ReportFormat::Csv) {
    nlohmann::ordered_json line = {{"file", file},
                                   {"line", record.line},
                                   {"characters_in", figures.in.characters},
                                   {"characters_out", figures.out.characters},
                                   {"game_bytes_in", figures.in.gameBytes},
                                   {"game_bytes_out", figures.out.gameBytes},
                                   {"codes", figures.codes}};
    if (compressing) {
      line["lossless_game_bytes"] = record.losslessGameBytes
                                        ? nlohmann::ordered_json(*record.losslessGameBytes)
                                        : nlohmann::ordered_json(nullptr);
      line["round_trip_changes"] = record.roundTripChanges;
    }
    line["offset_in"] = record.offsetIn;
    line["offset_out"] = record.offsetOut;
    line["game_bytes_in_no_break"] = figures.in.gameBytes - breakLength;
    line["game_bytes_out_no_break"] = figures.out.gameBytes - breakLength;
    line["line_break_bytes"] = breakLength;
    line["text_in"] = Utf8(record.textIn);
    line["text_out"] = Utf8(record.textOut);
    if (format_ == ReportFormat::Json)
      buffer_ += (records_ == 0 ? "\n" : ",\n") + Dump(line);
    else
      buffer_ += Dump(line) + '\n';
  } else {
    buffer_ += CsvField(file) + ',' + std::to_string(record.line) + ',' +
               std::to_string(figures.in.characters) + ',' +
               std::to_string(figures.out.characters) + ',' + std::to_string(figures.in.gameBytes) +
               ',' + std::to_string(figures.out.gameBytes) + ',' + std::to_string(figures.codes) +
               ',';
    if (compressing)
      buffer_ += (record.losslessGameBytes ? std::to_string(*record.losslessGameBytes) : "") + ',' +
                 (record.roundTripChanges ? "true" : "false");
    else
      buffer_ += ',';
    buffer_ += ',' + std::to_string(record.offsetIn) + ',' + std::to_string(record.offsetOut) +
               ',' + std::to_string(figures.in.gameBytes - breakLength) + ',' +
               std::to_string(figures.out.gameBytes - breakLength) + ',' +
               std::to_string(breakLength) + ',' + CsvField(Utf8(record.textIn)) + ',' +
               CsvField(Utf8(record.textOut)) + "\r\n";
  }
  ++records_;
  if (buffer_.size() >= kWriteBytes) {
    write_(buffer_);
    buffer_.clear();
  }
}

void ReportWriter::Finish() {
  if (format_ != ReportFormat::Csv) {
    nlohmann::ordered_json totals = StatsJson(pass_, totals_);
    totals["lines"] = records_;
    if (pass_ != Pass::Decompress) {
      // A sum over lines of which some have no lossless form would mislead.
      totals["lossless_game_bytes"] = linesWithoutLossless_ == 0
                                          ? nlohmann::ordered_json(losslessGameBytes_)
                                          : nlohmann::ordered_json(nullptr);
      totals["lines_without_lossless_form"] = linesWithoutLossless_;
      totals["lines_changed_by_round_trip"] = linesChanged_;
    }
    if (format_ == ReportFormat::Json)
      buffer_ += "\n],\n\"totals\":" + Dump(totals) + "}\n";
    else
      buffer_ += "{\"totals\":" + Dump(totals) + "}\n";
  }
  write_(buffer_);
  buffer_.clear();
}

}  // namespace morvane::cli

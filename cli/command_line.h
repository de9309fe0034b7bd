// The command line of morvane-cli, parsed with CLI11.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/file_text.h"
#include "coding/passes.h"

namespace morvane::cli {

// What a run does: one of the passes over its inputs, the round-trip check
// of its inputs, or the dictionary written out as a table.
enum class Command { Pass, Check, Table };

enum class StatsFormat { None, Lines, Json };
enum class TableFormat { Tbl, Tsv, Json };

// "-" names standard input, as FILE and as the argument of -o.
inline constexpr const char* kStandardStream = "-";

// One input and where its result goes.
struct Job {
  std::string input;                  // a path, or kStandardStream
  std::string name;                   // the input as messages name it
  std::optional<std::string> target;  // unset: standard output
};

struct Options {
  Command command = Command::Pass;
  Pass pass = Pass::Compress;
  std::vector<std::string> inputs;    // none: standard input
  std::optional<std::string> output;  // -o; unset: standard output
  bool inPlace = false;
  std::optional<std::string> outputDirectory;
  Encoding encoding = Encoding::Utf8;
  StatsFormat stats = StatsFormat::None;
  std::optional<std::string> report;
  unsigned threads = 0;  // 0: as many as the cores the process may run on
  TableFormat tableFormat = TableFormat::Tbl;
  // Every input with its target, in the order given; made by the parser.
  std::vector<Job> jobs;
};

// Either options to run with, or what to print and the status to exit with
// (help, version, or a usage error with status 2).
struct CommandLine {
  std::optional<Options> options;
  int exitStatus = 0;
  std::string standardOutput;
  std::string standardError;
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace morvane::cli

// What a run of morvane-cli is asked to do, as its command line says it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/script_text/script_format.h"
#include "coding/passes.h"

namespace morvane::cli {

// What a run does: one of the passes over its inputs, the round-trip check
// of its inputs, the dictionary written out as a table, or a table trained
// on its inputs.
enum class Command { Pass, Check, Table, Train };

enum class StatsFormat { None, Lines, Json };
enum class TableFormat { Tbl, Tsv, Json };
enum class ReportFormat { Csv, Json, JsonLines };
// What check writes on standard output.
enum class CheckOutput { Lines, Json, Quiet };

// The most game bytes a result may have; unset: no limit.
struct Budgets {
  std::optional<std::size_t> line;  // each line, its break not counted
  std::optional<std::size_t> file;  // each file, as it writes its breaks
  bool any() const { return line || file; }
};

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
  bool recursive = false;             // -r: a folder stands for the files below it
  std::optional<std::string> output;  // -o; unset: standard output
  bool inPlace = false;
  std::optional<std::string> outputDirectory;
  Encoding encoding = Encoding::Utf8;
  StatsFormat stats = StatsFormat::None;
  std::optional<std::string> report;  // kStandardStream: standard output
  std::optional<ReportFormat> reportFormat;  // unset: from the report's name
  Budgets budgets;
  CheckOutput checkOutput = CheckOutput::Lines;
  unsigned threads = 0;  // 0: as many as the cores the process may run on
  TableFormat tableFormat = TableFormat::Tbl;
  std::optional<std::string> table;       // --table: the file of the rows to use
  std::optional<std::string> tableCheck;  // table --check: the file to compare
  // train: the most rows and phrase characters (0: as many as the built-in
  // rows hold), and the texts measured beside the inputs.
  std::size_t trainRows = kRowCount;
  std::size_t trainCharacters = 0;
  std::vector<std::string> testInputs;
  // The rows the passes run: the built-in ones, or those of --table once
  // read.
  Table rows = Table::BuiltIn();

  // How the passes run, with these rows.
  EngineSettings Settings() const {
    EngineSettings settings;
    settings.threads = threads;
    settings.table = rows;
    return settings;
  }
  // Every input with its target, in the order given; made by the parser.
  std::vector<Job> jobs;
};

}  // namespace morvane::cli

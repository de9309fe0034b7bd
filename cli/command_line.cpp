#include "cli/command_line.h"

#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>

#include "cli/commands/job_plan.h"
#include "cli/commands/report.h"
#include "cli/files/output_target.h"
#include "cli/files/standard_stream.h"
#include "cli/files/utf8_path.h"

namespace morvane::cli {
namespace {

constexpr int kUsageError = 2;
// More threads than this only add the cost of starting them.
constexpr unsigned kMaxThreads = 1024;

constexpr const char* kUsage =
    "Usage: morvane-cli compress|decompress [FILE...] [-o OUT | --in-place | --output-dir DIR]\n"
    "                   [--encoding utf-8|windows-1252] [--lossless] [--stats[=json]]\n"
    "                   [--report FILE] [--threads N]\n"
    "       morvane-cli check [FILE...] [--encoding utf-8|windows-1252] [--threads N]\n"
    "       morvane-cli table [--format tbl|tsv|json] [-o OUT]\n";

constexpr const char* kExamples = R"(
Examples:
  morvane-cli compress script.txt -o script.cmp.txt
  morvane-cli compress --lossless script.txt -o script.cmp.txt
  morvane-cli decompress --in-place script.txt
  morvane-cli compress --output-dir packed/ scripts/*.txt --report lines.csv
  morvane-cli compress --encoding windows-1252 < old.txt > old.cmp.txt
  cat script.txt | morvane-cli compress --stats > /dev/null
  morvane-cli check scripts/*.txt
  morvane-cli table --format tsv -o dictionary.tsv

Line endings (LF, CR LF, mixed) and a UTF-8 byte order mark are kept.
Several FILEs are all or nothing: no target is replaced unless every one can be.
Exit status: 0 done, 1 input refused or a file could not be read or written,
2 usage error; for check: 0 every text comes back as written, 1 some text
would change, 2 trouble.)";

const std::map<std::string, Encoding> kEncodings = {{"utf-8", Encoding::Utf8},
                                                    {"windows-1252", Encoding::Windows1252}};

void AddInputs(CLI::App& command, Options& options) {
  command.add_option("FILE", options.inputs, "Input files; none or \"-\" reads standard input")
      ->option_text(" ");
  command
      .add_option_function<std::string>(
          "--encoding",
          [&options](const std::string& name) { options.encoding = kEncodings.at(name); },
          "Encoding of input and output: utf-8 (default) or windows-1252")
      ->transform(CLI::IsMember(kEncodings, CLI::ignore_case))
      ->option_text("utf-8|windows-1252");
  command
      .add_option("--threads", options.threads,
                  "Threads the passes use (default: the cores this process may run on)")
      ->check(CLI::Range(1u, kMaxThreads))
      ->option_text("N");
  command.footer(kExamples);
}

CLI::Option* AddOutput(CLI::App& command, Options& options) {
  return command
      .add_option("-o,--output", options.output,
                  "Write to OUT instead of standard output (\"-\" for standard output)")
      ->option_text("OUT");
}

void AddPassOptions(CLI::App& command, Options& options, std::string& stats) {
  AddInputs(command, options);
  CLI::Option* output = AddOutput(command, options);
  CLI::Option* inPlace =
      command.add_flag("--in-place", options.inPlace, "Rewrite each FILE itself")
          ->excludes(output)
          ->option_text(" ");
  command
      .add_option("--output-dir", options.outputDirectory,
                  "Write each result to DIR under its FILE's name; DIR is made if missing")
      ->excludes(output)
      ->excludes(inPlace)
      ->option_text("DIR");
  command
      .add_flag("--stats", stats,
                "Print characters, codes, game bytes and the saving to standard error; "
                "=json: as one JSON object")
      ->check([](const std::string& value) {
        return value == "true" || value == "json" ? std::string() : "only json can follow --stats=";
      })
      ->option_text("[=json]");
  command
      .add_option("--report", options.report,
                  "Write a record for every line to FILE: CSV for .csv, JSON for .json")
      ->option_text("FILE");
}

CommandLine UsageError(const std::string& message) {
  CommandLine result;
  result.exitStatus = kUsageError;
  result.standardError = "morvane-cli: " + message + "\n" + kUsage +
                         "Try 'morvane-cli --help' for more information.\n";
  return result;
}

// What the parser cannot tell by itself, as a usage error's message.
std::optional<std::string> FindMisuse(const Options& options) {
  // An empty name, most often a variable that was never set, would lead
  // to the current folder.
  if (options.output && options.output->empty()) return "-o: the name is empty";
  if (options.outputDirectory && options.outputDirectory->empty())
    return "--output-dir: the name is empty";
  if (options.report && options.report->empty()) return "--report: the name is empty";
  if (std::find(options.inputs.begin(), options.inputs.end(), "") != options.inputs.end())
    return "FILE: a name is empty";
  const bool standardInput =
      options.inputs.empty() || std::find(options.inputs.begin(), options.inputs.end(),
                                          kStandardStream) != options.inputs.end();
  if (options.inPlace && standardInput) return "--in-place needs a FILE to rewrite";
  if (options.outputDirectory) {
    if (standardInput) return "--output-dir needs a FILE to name each output after";
    for (const std::string& input : options.inputs)
      if (PathOf(input).filename().empty())
        return "'" + input + "' names no file for --output-dir to write";
  }
  if (options.command == Command::Pass && options.inputs.size() > 1 && !options.inPlace &&
      !options.outputDirectory)
    return options.output ? "-o takes exactly one FILE; several need --in-place or --output-dir"
                          : "several FILEs need --in-place or --output-dir";
  if (options.report && !ReportFormatOf(*options.report))
    return "--report: '" + *options.report + "' must end in .csv or .json";

  // Nothing may be written into standard input when that is a pipe or a
  // terminal: the output would go back into the input.
  std::vector<std::string> outputs;
  for (const Job& job : options.jobs)
    if (job.target) outputs.push_back(*job.target);
  if (options.report) outputs.push_back(*options.report);
  if (options.command == Command::Table && options.output) outputs.push_back(*options.output);
  for (const std::string& output : outputs)
    if (IsStandardInputStream(output))
      return "'" + output + "' is standard input, " +
             (isatty(STDIN_FILENO) ? "a terminal" : "a pipe") + ", which the output cannot go to";
  return FindNameClash(options);
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CLI::App app("Compresses or expands dialogue text with Morvane's dictionary.", "morvane-cli");
  app.set_version_flag("--version", "morvane-cli " MORVANE_VERSION);
  app.require_subcommand(1);
  app.footer(kExamples);

  Options options;
  std::string stats;
  CLI::App* compress =
      app.add_subcommand("compress", "Replace the dictionary's phrases by their codes");
  CLI::App* decompress =
      app.add_subcommand("decompress", "Replace the dictionary's codes by their phrases");
  CLI::App* check = app.add_subcommand(
      "check", "List every place that compress, then decompress, would not give back as written");
  CLI::App* table =
      app.add_subcommand("table", "Write the dictionary as a table for other table-driven tools");
  AddPassOptions(*compress, options, stats);
  AddPassOptions(*decompress, options, stats);
  bool lossless = false;
  compress->add_flag("--lossless", lossless,
                     "Replace only phrases written exactly as the dictionary "
                     "has them, so that decompress gives the text back as it "
                     "was; a text that holds a code is refused");
  AddInputs(*check, options);
  AddOutput(*table, options);
  static const std::map<std::string, TableFormat> formats = {
      {"tbl", TableFormat::Tbl}, {"tsv", TableFormat::Tsv}, {"json", TableFormat::Json}};
  table
      ->add_option_function<std::string>(
          "--format",
          [&options](const std::string& name) { options.tableFormat = formats.at(name); },
          "tbl (default): HEX=phrase; tsv: code, bytes, phrase; json: an array of rows")
      ->transform(CLI::IsMember(formats, CLI::ignore_case))
      ->option_text("tbl|tsv|json");
  table->footer(kExamples);

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& done) {  // --help or --version
    CommandLine result;
    std::ostringstream out;
    std::ostringstream err;
    result.exitStatus = app.exit(done, out, err);
    result.standardOutput = out.str();
    return result;
  } catch (const CLI::ParseError& error) {
    return UsageError(error.what());
  }

  options.command = check->parsed()   ? Command::Check
                    : table->parsed() ? Command::Table
                                      : Command::Pass;
  options.pass = decompress->parsed() ? Pass::Decompress
                 : lossless           ? Pass::LosslessCompress
                                      : Pass::Compress;
  options.stats = stats.empty()     ? StatsFormat::None
                  : stats == "json" ? StatsFormat::Json
                                    : StatsFormat::Lines;
  if (options.output == kStandardStream) options.output.reset();
  if (options.command != Command::Table) options.jobs = PlanJobs(options);
  if (const std::optional<std::string> misuse = FindMisuse(options)) return UsageError(*misuse);

  CommandLine result;
  result.options = std::move(options);
  return result;
}

}  // namespace morvane::cli

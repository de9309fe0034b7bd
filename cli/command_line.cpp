#include "cli/command_line.h"

#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string_view>

#include "cli/commands/job_plan.h"
#include "cli/commands/report.h"
#include "cli/files/output_target.h"
#include "cli/files/standard_stream.h"
#include "cli/options/option_synopsis.h"
#include "cli/options/option_table.h"

namespace morvane::cli {
namespace {

constexpr int kUsageError = 2;
// More threads than this only add the cost of starting them.
constexpr unsigned kMaxThreads = 1024;

constexpr const char* kExamples = R"(
Examples:
  morvane-cli compress script.txt -o script.cmp.txt
  morvane-cli compress --lossless script.txt -o script.cmp.txt
  morvane-cli decompress --in-place script.txt
  morvane-cli compress --output-dir packed/ scripts/*.txt --report lines.csv
  morvane-cli compress --encoding windows-1252 < old.txt > old.cmp.txt
  cat script.txt | morvane-cli compress --stats > /dev/null
  morvane-cli check scripts/*.txt
  morvane-cli compress --max-bytes 60 --in-place scripts/*.txt
  morvane-cli compress script.txt -o script.cmp.txt --report - | jq 'select(.line).offset_out'
  morvane-cli table --format tsv -o dictionary.tsv

Line endings (LF, CR LF, mixed) and a UTF-8 byte order mark are kept.
Several FILEs are all or nothing: no target is replaced unless every one can be.
Exit status: 0 done, 1 input refused, over its budget, or a file could not be
read or written, 2 usage error; for check: 0 every text comes back as written
and fits, 1 some text would change or is over its budget, 2 trouble.)";

const std::map<std::string, Encoding> kEncodings = {{"utf-8", Encoding::Utf8},
                                                    {"windows-1252", Encoding::Windows1252}};
const std::map<std::string, TableFormat> kTableFormats = {
    {"tbl", TableFormat::Tbl}, {"tsv", TableFormat::Tsv}, {"json", TableFormat::Json}};
const std::map<std::string, ReportFormat> kReportFormats = {{"csv", ReportFormat::Csv},
                                                            {"json", ReportFormat::Json},
                                                            {"jsonl", ReportFormat::JsonLines}};

// What the parser fills in; the flags become options once it is done.
struct Settings {
  Options options;
  std::string stats;
  bool lossless = false;
  bool json = false;
  bool quiet = false;
};

// The names as CLI11 takes them: "-o,--output".
std::string NamesOf(const OptionEntry& entry) {
  std::string names(entry.shortName);
  if (!names.empty()) names += ',';
  return names.append(entry.longName);
}

// The value after an option's names, as --help and the usage show it.
std::string ValueText(const OptionEntry& entry) {
  switch (entry.value) {
    case ValueKind::Choice:
      return std::string(entry.choices);
    case ValueKind::JoinedChoice:
      return "[=" + std::string(entry.choices) + "]";
    default:
      return std::string(entry.argument);
  }
}

// An option as the usage lists it: by its shortest name.
std::string UsageForm(const OptionEntry& entry) {
  if (entry.value == ValueKind::Files) return std::string(entry.longName) + "...";
  std::string form(entry.shortName.empty() ? entry.longName : entry.shortName);
  const std::string value = ValueText(entry);
  if (value.empty() || entry.value == ValueKind::JoinedChoice) return form + value;
  return form + " " + value;
}

// Each subcommand's synopsis, its items wrapped to lines of 80 columns.
std::string Usage() {
  constexpr std::size_t kWidth = 80;
  constexpr std::string_view kStart = "Usage: ";
  const std::string program = "morvane-cli ";
  const std::string continued(kStart.size() + program.size(), ' ');
  std::string usage;
  for (const SubcommandEntry& subcommand : SubcommandTable()) {
    std::string line = std::string(usage.empty() ? kStart : "       ") + program;
    line += subcommand.name;
    for (const SynopsisItem& item : SynopsisOf(subcommand.scope)) {
      std::string text = "[";
      for (const OptionEntry* entry : item)
        text.append(entry == item.front() ? "" : " | ").append(UsageForm(*entry));
      text += ']';
      if (line.size() + 1 + text.size() > kWidth) {
        usage += line + '\n';
        line = continued + text;
      } else {
        line += ' ' + text;
      }
    }
    usage += line + '\n';
  }
  return usage;
}

bool IsChoice(const OptionEntry& entry, std::string_view value) {
  const std::vector<std::string_view> choices = ChoicesOf(entry);
  return std::ranges::find(choices, value) != choices.end();
}

// Adds one entry of the option table to a command, bound to what it sets.
CLI::Option* AddOption(CLI::App& command, const OptionEntry& entry, Settings& settings) {
  const std::string names = NamesOf(entry);
  const std::string help(entry.help);
  Options& options = settings.options;
  CLI::Option* option = nullptr;
  switch (entry.id) {
    case OptionId::Help:
      option = command.set_help_flag(names, help);
      break;
    case OptionId::Version:
      option = command.set_version_flag(names, "morvane-cli " MORVANE_VERSION, help);
      break;
    case OptionId::Files:
      option = command.add_option(names, options.inputs, help);
      break;
    case OptionId::Encoding:
      option =
          command
              .add_option_function<std::string>(
                  names,
                  [&options](const std::string& name) { options.encoding = kEncodings.at(name); },
                  help)
              ->transform(CLI::IsMember(kEncodings, CLI::ignore_case));
      break;
    case OptionId::Threads:
      option = command.add_option(names, options.threads, help)->check(CLI::Range(1u, kMaxThreads));
      break;
    case OptionId::Output:
      option = command.add_option(names, options.output, help);
      break;
    case OptionId::InPlace:
      option = command.add_flag(names, options.inPlace, help);
      break;
    case OptionId::OutputDirectory:
      option = command.add_option(names, options.outputDirectory, help);
      break;
    case OptionId::Stats: {
      // A flag, so CLI11 gives "true" when no value is joined to it.
      const std::string refusal = "only " + std::string(entry.choices) + " can follow " +
                                  std::string(entry.longName) + "=";
      option = command.add_flag(names, settings.stats, help)
                   ->check([&entry, refusal](const std::string& value) {
                     return value == "true" || IsChoice(entry, value) ? std::string() : refusal;
                   });
      break;
    }
    case OptionId::Report:
      option = command.add_option(names, options.report, help);
      break;
    case OptionId::Lossless:
      option = command.add_flag(names, settings.lossless, help);
      break;
    case OptionId::MaxBytes:
    case OptionId::MaxTotalBytes: {
      std::optional<std::size_t>& budget =
          entry.id == OptionId::MaxBytes ? options.budgets.line : options.budgets.file;
      option = command
                   .add_option_function<std::size_t>(
                       names, [&budget](std::size_t bytes) { budget = bytes; }, help)
                   ->check(CLI::NonNegativeNumber);
      break;
    }
    case OptionId::ReportFormat:
      option = command
                   .add_option_function<std::string>(
                       names,
                       [&options](const std::string& name) {
                         options.reportFormat = kReportFormats.at(name);
                       },
                       help)
                   ->transform(CLI::IsMember(kReportFormats, CLI::ignore_case));
      break;
    case OptionId::Json:
      option = command.add_flag(names, settings.json, help);
      break;
    case OptionId::Quiet:
      option = command.add_flag(names, settings.quiet, help);
      break;
    case OptionId::Format:
      option = command
                   .add_option_function<std::string>(
                       names,
                       [&options](const std::string& name) {
                         options.tableFormat = kTableFormats.at(name);
                       },
                       help)
                   ->transform(CLI::IsMember(kTableFormats, CLI::ignore_case));
      break;
  }
  // A blank where there is no value keeps CLI11 from showing its own type
  // names and constraints there.
  const std::string value = ValueText(entry);
  return option->option_text(value.empty() ? " " : value);
}

// Adds the options of the table that belong to a scope, and the exclusions
// between them.
void AddOptions(CLI::App& command, Scope scope, Settings& settings) {
  std::map<OptionId, CLI::Option*> added;
  for (const OptionEntry& entry : OptionTable())
    if (entry.scopes & scope) added[entry.id] = AddOption(command, entry, settings);
  for (const OptionEntry& entry : OptionTable()) {
    if (!(entry.scopes & scope)) continue;
    for (const auto& [id, other] : added)
      if (entry.excludes & Bit(id)) added.at(entry.id)->excludes(other);
  }
}

CommandLine UsageError(const std::string& message) {
  CommandLine result;
  result.exitStatus = kUsageError;
  result.standardError = "morvane-cli: " + message + "\n" + Usage() +
                         "Try 'morvane-cli --help' for more information.\n";
  return result;
}

// What the parser cannot tell by itself, as a usage error's message.
std::optional<std::string> FindMisuse(const Options& options) {
  const bool standardInput =
      options.inputs.empty() || std::find(options.inputs.begin(), options.inputs.end(),
                                          kStandardStream) != options.inputs.end();
  if (options.inPlace && standardInput) return "--in-place needs a FILE to rewrite";
  if (options.outputDirectory) {
    if (standardInput) return "--output-dir needs a FILE to name each output after";
    for (const std::string& input : options.inputs)
      if (std::filesystem::path(input).filename().empty())
        return "'" + input + "' names no file for --output-dir to write";
  }
  if (options.command == Command::Pass && options.inputs.size() > 1 && !options.inPlace &&
      !options.outputDirectory)
    return options.output ? "-o takes exactly one FILE; several need --in-place or --output-dir"
                          : "several FILEs need --in-place or --output-dir";
  if (options.report && !options.reportFormat && !ReportFormatOf(*options.report))
    return "--report: '" + *options.report + "' must end in .csv, .json or .jsonl";
  const bool reportOnStandardOutput = options.report == kStandardStream;
  if (reportOnStandardOutput)
    for (const Job& job : options.jobs)
      if (!job.target)
        return "--report - needs the result to go elsewhere (-o, --in-place or --output-dir)";

  // Nothing may be written into standard input when that is a pipe or a
  // terminal: the output would go back into the input.
  std::vector<std::string> outputs;
  for (const Job& job : options.jobs)
    if (job.target) outputs.push_back(*job.target);
  if (options.report && !reportOnStandardOutput) outputs.push_back(*options.report);
  if (options.command == Command::Table && options.output) outputs.push_back(*options.output);
  for (const std::string& output : outputs)
    if (IsStandardInputStream(output))
      return "'" + output + "' is standard input, " +
             (isatty(STDIN_FILENO) ? "a terminal" : "a pipe") + ", which the output cannot go to";
  return FindNameClash(options);
}

}  // namespace

namespace {

// "--stats json" as "--stats=json": CLI11 would take the choice for a FILE.
// A file named like a choice is still "./json" or after "--".
std::vector<std::string> JoinChoices(int argc, const char* const* argv) {
  std::vector<std::string> words(argv, argv + argc);
  std::vector<std::string> joined;
  for (std::size_t k = 0; k < words.size(); ++k) {
    joined.push_back(words[k]);
    if (words[k] == "--") {
      joined.insert(joined.end(), words.begin() + static_cast<std::ptrdiff_t>(k) + 1, words.end());
      break;
    }
    if (k + 1 == words.size()) continue;
    for (const OptionEntry& entry : OptionTable())
      if (entry.value == ValueKind::JoinedChoice && words[k] == entry.longName &&
          IsChoice(entry, words[k + 1])) {
        joined.back() += "=" + words[++k];
        break;
      }
  }
  return joined;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  const std::vector<std::string> words = JoinChoices(argc, argv);
  std::vector<const char*> joinedArgv;
  for (const std::string& word : words) joinedArgv.push_back(word.c_str());
  argc = static_cast<int>(joinedArgv.size());
  argv = joinedArgv.data();
  CLI::App app("Compresses or expands dialogue text with Morvane's dictionary.", "morvane-cli");
  app.require_subcommand(1);
  app.footer(kExamples);
  Settings settings;
  AddOptions(app, kProgram, settings);
  std::map<Scope, CLI::App*> subcommands;
  for (const SubcommandEntry& entry : SubcommandTable()) {
    CLI::App* subcommand = app.add_subcommand(std::string(entry.name), std::string(entry.help));
    subcommand->footer(kExamples);
    AddOptions(*subcommand, entry.scope, settings);
    subcommands[entry.scope] = subcommand;
  }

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

  Options& options = settings.options;
  options.command = subcommands[kCheck]->parsed()   ? Command::Check
                    : subcommands[kTable]->parsed() ? Command::Table
                                                    : Command::Pass;
  options.pass = subcommands[kDecompress]->parsed() ? Pass::Decompress
                 : settings.lossless                ? Pass::LosslessCompress
                                                    : Pass::Compress;
  options.stats = settings.stats.empty()     ? StatsFormat::None
                  : settings.stats == "json" ? StatsFormat::Json
                                             : StatsFormat::Lines;
  options.checkOutput = settings.json    ? CheckOutput::Json
                        : settings.quiet ? CheckOutput::Quiet
                                         : CheckOutput::Lines;
  if (options.output == kStandardStream) options.output.reset();
  if (options.command != Command::Table) options.jobs = PlanJobs(options);
  if (const std::optional<std::string> misuse = FindMisuse(options)) return UsageError(*misuse);

  CommandLine result;
  result.options = std::move(options);
  return result;
}

}  // namespace morvane::cli

#include "cli/command_line.h"

#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iterator>
#include <map>
#include <string_view>

#include "cli/commands/job_plan.h"
#include "cli/commands/report.h"
#include "cli/files/file_failure.h"
#include "cli/files/output_target.h"
#include "cli/files/standard_stream.h"
#include "cli/files/utf8_path.h"
#include "cli/files/wildcards.h"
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
  morvane-cli compress -r scripts/ --output-dir packed/
  morvane-cli compress --encoding windows-1252 < old.txt > old.cmp.txt
  cat script.txt | morvane-cli compress --stats > /dev/null
  morvane-cli check scripts/*.txt
  morvane-cli compress --max-bytes 60 --in-place scripts/*.txt
  morvane-cli compress script.txt -o script.cmp.txt --report - | jq 'select(.line).offset_out'
  morvane-cli table --format tsv -o dictionary.tsv
  morvane-cli train --encoding windows-1252 script.txt -o script.tbl

Line endings (LF, CR LF, mixed) and a UTF-8 byte order mark are kept.
Several FILEs are all or nothing: no target is replaced unless every one can be.
Exit status: 0 done, 1 input refused, over its budget, or a file could not be
read or written, 2 usage error; for check: 0 every text comes back as written
and fits, 1 some text would change or is over its budget, 2 trouble.)";

// The encodings by every name taken for them, in lower case: their own,
// and the others that iconv and Python know them by.
const std::map<std::string, Encoding> kEncodings = {{"utf-8", Encoding::Utf8},
                                                    {"utf8", Encoding::Utf8},
                                                    {"windows-1252", Encoding::Windows1252},
                                                    {"windows1252", Encoding::Windows1252},
                                                    {"cp1252", Encoding::Windows1252}};
// Names often taken for Windows-1252, which they are not.
constexpr std::string_view kLatin1Names[] = {"latin1",    "latin-1",    "l1",       "iso-8859-1",
                                             "iso8859-1", "iso_8859-1", "iso88591", "8859-1"};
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

bool IsChoice(const OptionEntry& entry, std::string_view value) {
  const std::vector<std::string_view> choices = ChoicesOf(entry);
  return std::ranges::find(choices, value) != choices.end();
}

// An option whose value names one of `choices`, in any letter case, and
// sets `target` to what it names.
template <class Value, class Target>
CLI::Option* AddNamedChoice(CLI::App& command, const std::string& names,
                            const std::map<std::string, Value>& choices, Target& target,
                            const std::string& help) {
  return command
      .add_option_function<std::string>(
          names, [&choices, &target](const std::string& name) { target = choices.at(name); },
          help)
      ->transform(CLI::IsMember(choices, CLI::ignore_case));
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
    case OptionId::Recursive:
      option = command.add_flag(names, options.recursive, help);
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
      option = AddNamedChoice(command, names, kReportFormats, options.reportFormat, help);
      break;
    case OptionId::Json:
      option = command.add_flag(names, settings.json, help);
      break;
    case OptionId::Quiet:
      option = command.add_flag(names, settings.quiet, help);
      break;
    case OptionId::Table:
      option = command.add_option(names, options.table, help);
      break;
    case OptionId::TableCheck:
      option = command.add_option(names, options.tableCheck, help);
      break;
    case OptionId::Rows:
      option = command.add_option(names, options.trainRows, help)
                   ->check(CLI::Range(std::size_t{1}, kMostRows));
      break;
    case OptionId::MaxCharacters:
      option = command.add_option(names, options.trainCharacters, help)
                   ->check(CLI::Range(kShortestPhrase, std::size_t{1} << 40));
      break;
    case OptionId::Test:
      option = command.add_option(names, options.testInputs, help);
      break;
    case OptionId::Format:
      option = AddNamedChoice(command, names, kTableFormats, options.tableFormat, help);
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

const SubcommandEntry& SubcommandEntryOf(Scope scope) {
  for (const SubcommandEntry& entry : SubcommandTable())
    if (entry.scope == scope) return entry;
  return SubcommandTable().front();
}

// A failure before any work, such as a folder that cannot be read: not a
// usage error.
CommandLine Failed(const Failure& failure) {
  CommandLine result;
  result.exitStatus = 1;
  result.standardError = "morvane-cli: " + std::string(failure.what()) + "\n";
  return result;
}

// A usage error, in the tool's words, and where to look for the right use:
// the subcommand's help, or the program's without one.
CommandLine UsageError(const std::string& message, std::string_view subcommand) {
  CommandLine result;
  result.exitStatus = kUsageError;
  std::string help = "morvane-cli ";
  if (!subcommand.empty()) help.append(subcommand).append(" ");
  result.standardError = "morvane-cli: " + message + "\nTry '" + help + "--help'.\n";
  return result;
}

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

// The subcommands of `scopes`, as a sentence lists them: "a, b and c".
std::string SubcommandNames(unsigned scopes, std::string_view last) {
  std::vector<std::string_view> names;
  for (const SubcommandEntry& subcommand : SubcommandTable())
    if (scopes & subcommand.scope) names.push_back(subcommand.name);
  std::string listed;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k > 0) listed += k + 1 == names.size() ? std::string(" ") + std::string(last) + " " : ", ";
    listed += names[k];
  }
  return listed;
}

const OptionEntry* EntryNamed(std::string_view name) {
  for (const OptionEntry& entry : OptionTable())
    if (entry.value != ValueKind::Files && (entry.shortName == name || entry.longName == name))
      return &entry;
  return nullptr;
}

// What is wrong with `value` given to `entry`, or nothing.
std::optional<std::string> ValueMisuse(const OptionEntry& entry, const std::string& name,
                                       const std::string& value) {
  const std::string lowered = Lowered(value);
  switch (entry.id) {
    case OptionId::Encoding:
      if (kEncodings.contains(lowered)) return std::nullopt;
      if (std::ranges::find(kLatin1Names, lowered) != std::end(kLatin1Names))
        return name + ": ISO-8859-1 differs from Windows-1252 in 0x80-0x9F; use windows-1252";
      if (lowered.starts_with("utf-16") || lowered.starts_with("utf16") ||
          lowered.starts_with("ucs-2"))
        return name +
               ": UTF-16 is not read here; convert the file to UTF-8 first, e.g. iconv -f "
               "UTF-16 -t UTF-8";
      return name + ": unknown encoding '" + value + "'; use utf-8 or windows-1252";
    case OptionId::Format:
      if (kTableFormats.contains(lowered)) return std::nullopt;
      return name + ": unknown format '" + value + "'; use tbl, tsv or json";
    case OptionId::Threads: {
      unsigned number = 0;
      bool digits = !value.empty() && value.size() <= 5;
      for (const char c : value) {
        digits = digits && c >= '0' && c <= '9';
        if (digits) number = number * 10 + static_cast<unsigned>(c - '0');
      }
      if (digits && number >= 1 && number <= kMaxThreads) return std::nullopt;
      return name + ": '" + value + "' is not a number from 1 to " + std::to_string(kMaxThreads);
    }
    case OptionId::Rows:
    case OptionId::MaxCharacters: {
      const bool rows = entry.id == OptionId::Rows;
      const std::size_t least = rows ? 1 : kShortestPhrase;
      // Past twelve digits no table could be asked for.
      std::size_t number = 0;
      bool digits = !value.empty() && value.size() <= 12;
      for (const char c : value) {
        digits = digits && c >= '0' && c <= '9';
        if (digits) number = number * 10 + static_cast<std::size_t>(c - '0');
      }
      if (digits && number >= least && (!rows || number <= kMostRows)) return std::nullopt;
      return name + ": '" + value + "' is not a number " +
             (rows ? "from 1 to " + std::to_string(kMostRows) : "of 3 or more");
    }
    default:
      return std::nullopt;
  }
}

// What the table's options make of `value`: "a, b or c".
std::string ValueName(const OptionEntry& entry) {
  if (entry.choices.empty()) return std::string(entry.argument);
  const std::vector<std::string_view> choices = ChoicesOf(entry);
  std::string names;
  for (std::size_t k = 0; k < choices.size(); ++k)
    names.append(k == 0 ? "" : k + 1 == choices.size() ? " or " : ", ").append(choices[k]);
  return names;
}

// A usage error's message and the subcommand it is in.
struct Misuse {
  std::string message;
  std::string_view subcommand;
};

// The words of a command line read the way the parser reads them, for what
// it would refuse in words of its own: an unknown subcommand or option, one
// that belongs to another subcommand, a value missing, unknown or given to
// a flag, an option given twice or with one it excludes.  Nothing where
// the line asks for help, which the parser gives whatever else is wrong.
std::optional<Misuse> ReadWords(int argc, const char* const* argv) {
  std::vector<std::string_view> words(argv + 1, argv + argc);
  for (const std::string_view word : words) {
    if (word == "--") break;
    if (word == "-h" || word == "--help") return std::nullopt;
  }
  unsigned scope = kProgram;
  std::string_view subcommand;
  bool operandsOnly = false;
  std::map<OptionId, std::string> given;  // by the name given
  bool versionAsked = false;
  auto operand = [&](std::string_view word) -> std::optional<Misuse> {
    if (scope == kProgram) {
      for (const SubcommandEntry& entry : SubcommandTable())
        if (entry.name == word) {
          scope = entry.scope;
          subcommand = entry.name;
          return std::nullopt;
        }
      return Misuse{"'" + std::string(word) + "' is not a subcommand; the subcommands are " +
                        SubcommandNames(~0u, "and"),
                    {}};
    }
    bool files = false;
    for (const OptionEntry& entry : OptionTable())
      files = files || (entry.value == ValueKind::Files && (entry.scopes & scope));
    if (files) return std::nullopt;
    return Misuse{std::string(subcommand) + " reads no FILE: '" + std::string(word) + "'",
                  subcommand};
  };
  // One option, `name` as given, with the value joined to it, if any.
  auto option = [&](const std::string& name, std::optional<std::string> joined,
                    std::size_t& next) -> std::optional<Misuse> {
    const OptionEntry* entry = EntryNamed(name);
    if (entry == nullptr) return Misuse{"unknown option '" + name + "'", subcommand};
    if (!(entry->scopes & scope)) {
      const unsigned scopes = entry->scopes & ~unsigned{kProgram};
      if (scopes == 0) return Misuse{name + " goes before any subcommand", subcommand};
      if (scope == kProgram)
        return Misuse{name + " goes after a subcommand (" + SubcommandNames(scopes, "or") + ")",
                      {}};
      return Misuse{name + " is for " + SubcommandNames(scopes, "and") + " only", subcommand};
    }
    for (const auto& [id, other] : given)
      if ((entry->excludes & Bit(id)) || (EntryNamed(other)->excludes & Bit(entry->id)))
        return Misuse{other + " and " + name + " cannot be given together", subcommand};
    switch (entry->value) {
      case ValueKind::None:
        if (joined) return Misuse{name + " takes no value", subcommand};
        break;
      case ValueKind::JoinedChoice:
        if (joined && !IsChoice(*entry, *joined))
          return Misuse{name + ": only " + std::string(entry->choices) + " can follow " +
                            std::string(entry->longName) + "=",
                        subcommand};
        break;
      default: {
        if (!joined) {
          // A word that starts with "-" is an option, unless it is "-"
          // itself or a negative number.
          const bool value =
              next < words.size() &&
              (!words[next].starts_with('-') || words[next] == "-" ||
               (words[next].size() > 1 && words[next][1] >= '0' && words[next][1] <= '9'));
          if (!value) return Misuse{name + " needs a value: " + ValueName(*entry), subcommand};
          joined = std::string(words[next++]);
        } else if (joined->empty() &&
                   (entry->value == ValueKind::File || entry->value == ValueKind::Directory)) {
          // "--output=$OUT" with OUT unset: the parser would take the next
          // word, an input, for the name, and write over it.
          return Misuse{name + ": the name is empty", subcommand};
        }
        if (given.contains(entry->id)) return Misuse{name + " is given twice", subcommand};
        if (auto misuse = ValueMisuse(*entry, name, *joined)) return Misuse{*misuse, subcommand};
      }
    }
    if (entry->id == OptionId::Version) versionAsked = true;
    given.emplace(entry->id, name);
    return std::nullopt;
  };

  for (std::size_t next = 0; next < words.size();) {
    const std::string_view word = words[next++];
    std::optional<Misuse> misuse;
    if (operandsOnly || word == "-" || !word.starts_with('-')) {
      misuse = operand(word);
    } else if (word == "--") {
      operandsOnly = true;
    } else if (word.starts_with("--")) {
      const std::size_t equals = word.find('=');
      misuse = option(std::string(word.substr(0, equals)),
                      equals == std::string_view::npos
                          ? std::nullopt
                          : std::optional<std::string>(word.substr(equals + 1)),
                      next);
    } else {
      // Short options run together: flags, then at most one that takes
      // the rest of the word, or the next word, as its value.
      for (std::size_t at = 1; at < word.size() && !misuse; ++at) {
        const std::string name = std::string("-") + word[at];
        const OptionEntry* entry = EntryNamed(name);
        const bool takesValue = entry != nullptr && entry->value != ValueKind::None &&
                                entry->value != ValueKind::JoinedChoice;
        std::optional<std::string> joined;
        if (takesValue && at + 1 < word.size()) joined = std::string(word.substr(at + 1));
        misuse = option(name, joined, next);
        if (takesValue) break;
      }
    }
    if (misuse) return misuse;
    if (versionAsked) return std::nullopt;
  }
  if (scope == kProgram) return Misuse{"a subcommand is needed: " + SubcommandNames(~0u, "or"), {}};
  return std::nullopt;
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
      if (PathOf(input).filename().empty() && !IsFolder(input))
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
  if ((options.command == Command::Table || options.command == Command::Train) && options.output)
    outputs.push_back(*options.output);
  for (const std::string& output : outputs)
    if (IsStandardInputStream(output))
      return "'" + output + "' is standard input, " +
             (isatty(STDIN_FILENO) ? "a terminal" : "a pipe") + ", which the output cannot go to";
  if (options.command == Command::Train && options.output) {
    // The table would take the place of a script it was trained on.
    std::vector<std::string> read = options.inputs;
    read.insert(read.end(), options.testInputs.begin(), options.testInputs.end());
    for (const std::string& input : read) {
      std::error_code failed;
      if (input != kStandardStream && std::filesystem::equivalent(PathOf(input),
                                                                  PathOf(*options.output), failed))
        return "'" + *options.output + "' is also an input; the table cannot take its place";
    }
  }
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

  if (const std::optional<Misuse> misuse = ReadWords(argc, argv))
    return UsageError(misuse->message, misuse->subcommand);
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
    // What the words above did not foresee, in the parser's words.
    std::string message = error.what();
    if (!message.empty()) message[0] = Lowered(message.substr(0, 1))[0];
    std::string_view parsed;
    for (const auto& [scope, command] : subcommands)
      if (command->parsed()) parsed = SubcommandEntryOf(scope).name;
    return UsageError(message, parsed);
  }

  Options& options = settings.options;
  options.command = subcommands[kCheck]->parsed()   ? Command::Check
                    : subcommands[kTable]->parsed() ? Command::Table
                    : subcommands[kTrain]->parsed() ? Command::Train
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
  std::string_view subcommand;
  for (const auto& [scope, command] : subcommands)
    if (command->parsed()) subcommand = SubcommandEntryOf(scope).name;

  try {
    std::vector<std::string> inputs;
    for (const std::string& input : options.inputs)
      std::ranges::move(ExpandOperand(input), std::back_inserter(inputs));
    options.inputs = std::move(inputs);
    std::vector<std::string> tests;
    for (const std::string& input : options.testInputs)
      std::ranges::move(ExpandOperand(input), std::back_inserter(tests));
    options.testInputs = std::move(tests);
  } catch (const Failure& failure) {
    return Failed(failure);
  }
  for (const std::string& input : options.inputs) {
    if (input == kStandardStream || !IsFolder(input)) continue;
    if (!options.recursive)
      return UsageError("'" + input + "' is a folder; -r takes the files in it", subcommand);
    if (options.command == Command::Pass && !options.inPlace && !options.outputDirectory)
      return UsageError("the files of the folder '" + input + "' need --in-place or --output-dir",
                        subcommand);
  }
  try {
    if (options.command != Command::Table && options.command != Command::Train)
      options.jobs = PlanJobs(options);
  } catch (const Failure& failure) {
    return Failed(failure);
  }
  if (const std::optional<std::string> misuse = FindMisuse(options))
    return UsageError(*misuse, subcommand);

  CommandLine result;
  result.options = std::move(options);
  return result;
}

}  // namespace morvane::cli

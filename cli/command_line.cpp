#include "cli/command_line.h"

#include <unistd.h>

#include <CLI/CLI.hpp>

#include <map>

#include "cli/output_target.h"

namespace morvane::cli {
namespace {

constexpr int kUsageError = 2;

constexpr const char* kUsage =
    "Usage: morvane-cli compress|decompress [FILE] [-o OUT | --in-place]\n"
    "                   [--encoding utf-8|windows-1252] [--lossless] [--stats]\n";

constexpr const char* kExamples = R"(
Examples:
  morvane-cli compress script.txt -o script.cmp.txt
  morvane-cli compress --lossless script.txt -o script.cmp.txt
  morvane-cli decompress --in-place script.txt
  morvane-cli compress --encoding windows-1252 < old.txt > old.cmp.txt
  cat script.txt | morvane-cli compress --stats > /dev/null

Line endings (LF, CR LF, mixed) and a UTF-8 byte order mark are kept.
Exit status: 0 done, 1 input refused or a file could not be read or written,
2 usage error.)";

void AddPassOptions(CLI::App& command, Options& options) {
  command.add_option("FILE", options.input, "Input file; absent or \"-\" reads standard input")
      ->option_text(" ");
  auto* output =
      command.add_option("-o,--output", options.output,
                         "Write to OUT instead of standard output (\"-\" for standard output)");
  output->option_text("OUT");
  command.add_flag("--in-place", options.inPlace, "Rewrite FILE itself")
      ->excludes(output)
      ->option_text(" ");
  static const std::map<std::string, Encoding> encodings = {
      {"utf-8", Encoding::Utf8}, {"windows-1252", Encoding::Windows1252}};
  command
      .add_option_function<std::string>(
          "--encoding",
          [&options](const std::string& name) { options.encoding = encodings.at(name); },
          "Encoding of input and output: utf-8 (default) or windows-1252")
      ->transform(CLI::IsMember(encodings, CLI::ignore_case))
      ->option_text("utf-8|windows-1252");
  command.add_flag("--stats", options.stats,
                   "Print characters, codes and game bytes to standard error");
  command.footer(kExamples);
}

CommandLine UsageError(const std::string& message) {
  CommandLine result;
  result.exitStatus = kUsageError;
  result.standardError = "morvane-cli: " + message + "\n" + kUsage +
                         "Try 'morvane-cli --help' for more information.\n";
  return result;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CLI::App app("Compresses or expands dialogue text with Morvane's dictionary.", "morvane-cli");
  app.set_version_flag("--version", "morvane-cli " MORVANE_VERSION);
  app.require_subcommand(1);
  app.footer(kExamples);

  Options options;
  CLI::App* compress =
      app.add_subcommand("compress", "Replace the dictionary's phrases by their codes");
  CLI::App* decompress =
      app.add_subcommand("decompress", "Replace the dictionary's codes by their phrases");
  AddPassOptions(*compress, options);
  AddPassOptions(*decompress, options);
  bool lossless = false;
  compress->add_flag("--lossless", lossless,
                     "Replace only phrases written exactly as the dictionary "
                     "has them, so that decompress gives the text back as it "
                     "was; a text that holds a code is refused");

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

  options.pass = decompress->parsed() ? Pass::Decompress
                 : lossless           ? Pass::LosslessCompress
                                      : Pass::Compress;
  if (options.inPlace && options.input == kStandardStream)
    return UsageError("--in-place needs a FILE to rewrite");
  if (options.output == kStandardStream) options.output.reset();
  const std::optional<std::string>& target = options.inPlace ? options.input : options.output;
  if (target && IsStandardInputStream(*target))
    return UsageError("'" + *target + "' is standard input, " +
                      (isatty(STDIN_FILENO) ? "a terminal" : "a pipe") +
                      ", which the output cannot go to");

  CommandLine result;
  result.options = std::move(options);
  return result;
}

}  // namespace morvane::cli

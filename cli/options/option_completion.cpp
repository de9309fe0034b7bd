/*
 * Writes bash source: associative arrays and strings that tell a completion script which words may
 * follow which. WriteCompletionTables walks the subcommands once for their options, then the
 * options for their values, and last pairs both to find the subcommands that take files. The text
 * lands inside double quotes, so names and choices must hold no character that bash expands there.
 */
#include "cli/options/option_completion.h"

#include <algorithm>
#include <ranges>
#include <string>
#include <string_view>

#include "cli/options/option_table.h"

namespace morvane::cli {
namespace {

// "utf-8|windows-1252" becomes "utf-8 windows-1252", a word list as bash splits it.
std::string Words(std::string_view choices) {
  std::string words(choices);
  std::ranges::replace(words, '|', ' ');
  return words;
}

// What completes the word after the option: @file, @dir, @none, or the
// words to offer.  Empty: the option takes no next word.
std::string NextWordCompleter(const OptionEntry& entry) {
  switch (entry.value) {
    case ValueKind::File:
      return "@file";
    case ValueKind::Directory:
      return "@dir";
    case ValueKind::Number:
      return "@none";
    case ValueKind::Choice:
      return Words(entry.choices);
    // None and Files come here, and so does JoinedChoice: --stats takes its value only after "=",
    // so the next word is not its own.
    default:
      return "";
  }
}

// The words that name an option on the command line.
std::string NamesOf(const OptionEntry& entry) {
  std::string names(entry.shortName);
  if (!names.empty()) names += ' ';
  names += entry.longName;
  // For --stats the result is "--stats --stats=json", so both forms are offered.
  if (entry.value == ValueKind::JoinedChoice)
    for (const std::string_view choice : ChoicesOf(entry))
      names.append(" ").append(entry.longName).append("=").append(choice);
  return names;
}

// The options of a scope, separated by blanks.
std::string OptionsOf(unsigned scope) {
  // FILE is a placeholder, not a word to type, and is left out. For kProgram the result is "-h
  // --help --version".
  std::string options;
  for (const OptionEntry& entry : OptionTable())
    if ((entry.scopes & scope) && entry.value != ValueKind::Files)
      options.append(options.empty() ? "" : " ").append(NamesOf(entry));
  return options;
}

}  // namespace

void WriteCompletionTables(std::ostream& out) {
  // With -g the arrays are global even if a function loads the script.
  out << "# The options of each subcommand.\n"
      << "declare -gA _morvane_cli_options=(\n";
  for (const SubcommandEntry& subcommand : SubcommandTable())
    out << "    [" << subcommand.name << "]=\"" << OptionsOf(subcommand.scope) << "\"\n";
  out << ")\n\n"
      << "# The options that may stand before a subcommand.\n"
      << "_morvane_cli_program_options=\"" << OptionsOf(kProgram) << "\"\n\n"
      << "# The options that take the next word as their value, and what completes it:\n"
      << "# @file, @dir, @none, or the words to offer.\n"
      << "declare -gA _morvane_cli_values=(\n";
  for (const OptionEntry& entry : OptionTable()) {
    const std::string completer = NextWordCompleter(entry);
    if (completer.empty()) continue;
    // Both names get a key: -o and --output each map to @file.
    for (const std::string_view name : {entry.shortName, entry.longName})
      if (!name.empty()) out << "    [" << name << "]=\"" << completer << "\"\n";
  }
  out << ")\n\n"
      << "# Values that an option takes only when joined to it with \"=\".\n"
      << "declare -gA _morvane_cli_joined_values=(\n";
  for (const OptionEntry& entry : OptionTable())
    if (entry.value == ValueKind::JoinedChoice)
      out << "    [" << entry.longName << "]=\"" << Words(entry.choices) << "\"\n";
  out << ")\n\n"
      << "# The subcommands whose operands are files.\n"
      << "_morvane_cli_file_operands=\"";
  // Empty until the first name is out, so no blank leads the list.
  std::string_view separator;
  for (const SubcommandEntry& subcommand : SubcommandTable())
    for (const OptionEntry& entry : OptionTable())
      if (entry.value == ValueKind::Files && (entry.scopes & subcommand.scope)) {
        out << separator << subcommand.name;
        separator = " ";
      }
  out << "\"\n";
}

}  // namespace morvane::cli

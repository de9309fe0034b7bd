#include "cli/options/option_manual.h"

#include <bit>
#include <ranges>
#include <string>
#include <string_view>

#include "cli/options/option_synopsis.h"
#include "cli/options/option_table.h"

namespace morvane::cli {
namespace {

// Text as roff prints it: a backslash and a minus sign escaped, and a line
// kept from being read as a request.
std::string Roff(std::string_view text) {
  std::string roff;
  for (const char c : text) {
    if (c == '\\')
      roff += "\\e";
    else if (c == '-')
      roff += "\\-";
    else if ((c == '.' || c == '\'') && (roff.empty() || roff.back() == '\n'))
      roff.append("\\&").push_back(c);
    else
      roff += c;
  }
  return roff;
}

std::string Bold(std::string_view text) {
  return "\\fB" + Roff(text) + "\\fR";
}

std::string Italic(std::string_view text) {
  return "\\fI" + Roff(text) + "\\fR";
}

// An option's value as it follows the option's name, never split from it
// at a line's end.
std::string ValueOf(const OptionEntry& entry) {
  std::string value;
  for (const std::string_view choice : ChoicesOf(entry)) {
    if (!value.empty()) value += '|';
    value += Bold(choice);
  }
  switch (entry.value) {
    case ValueKind::Choice:
      return "\\ " + value;
    case ValueKind::JoinedChoice:
      return "[" + Bold("=") + value + "]";
    case ValueKind::None:
    case ValueKind::Files:
      return "";
    default:
      return "\\ " + Italic(entry.argument);
  }
}

// The option as the synopsis shows it: its shortest name and its value.
std::string SynopsisForm(const OptionEntry& entry) {
  if (entry.value == ValueKind::Files) return Italic(entry.longName) + "\\ ...\\&";
  return Bold(entry.shortName.empty() ? entry.longName : entry.shortName) + ValueOf(entry);
}

// "(compress only)" for an option of a single subcommand.
std::string OnlyIn(const OptionEntry& entry) {
  if (std::popcount(entry.scopes) != 1) return "";
  for (const SubcommandEntry& subcommand : SubcommandTable())
    if (entry.scopes == subcommand.scope) return "(" + std::string(subcommand.name) + " only)\n";
  return "";
}

std::string Tag(const OptionEntry& entry) {
  if (entry.value == ValueKind::Files) return Italic(entry.longName);
  std::string tag;
  if (!entry.shortName.empty()) tag = Bold(entry.shortName) + ", ";
  return tag + Bold(entry.longName) + ValueOf(entry);
}

}  // namespace

void WriteManualSynopsis(std::ostream& out) {
  for (const SubcommandEntry& subcommand : SubcommandTable()) {
    out << ".SY morvane-cli\n"
        << ".B " << subcommand.name << '\n';
    for (const SynopsisItem& item : SynopsisOf(subcommand.scope)) {
      out << '[';
      for (const OptionEntry* entry : item)
        out << (entry == item.front() ? "" : " | ") << SynopsisForm(*entry);
      out << "]\n";
    }
    out << ".YS\n";
  }
  // The program's own options each end the run, so they are alternatives.
  out << ".SY morvane-cli\n";
  std::string_view separator;
  for (const OptionEntry& entry : OptionTable())
    if (entry.scopes & kProgram) {
      out << separator << Bold(entry.longName);
      separator = " | ";
    }
  out << "\n.YS\n";
}

void WriteManualOptions(std::ostream& out) {
  for (const OptionEntry& entry : OptionTable()) {
    out << ".TP\n" << Tag(entry) << '\n' << OnlyIn(entry);
    if (!entry.manual.empty())
      out << entry.manual << '\n';
    else
      out << Roff(entry.help) << (entry.help.ends_with('.') ? "\n" : ".\n");
  }
}

}  // namespace morvane::cli

// The subcommands and options of morvane-cli in one table.  The parser, its
// --help and usage, the manual page's SYNOPSIS and OPTIONS and the bash
// completion are all made from it, so none of them can fall behind the
// others.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace morvane::cli {

// Where an option may stand: before any subcommand, or after one of them.
// An option's scopes are a set of these bits.
enum Scope : unsigned {
  kProgram = 1u << 0,
  kCompress = 1u << 1,
  kDecompress = 1u << 2,
  kCheck = 1u << 3,
  kTable = 1u << 4,
  kTrain = 1u << 5,
};

struct SubcommandEntry {
  Scope scope;
  std::string_view name;
  std::string_view help;
};

// Which option an entry is, for the parser to know what it sets.
enum class OptionId {
  Help,
  Version,
  Files,
  Recursive,
  Encoding,
  Threads,
  Output,
  InPlace,
  OutputDirectory,
  Stats,
  Report,
  Lossless,
  Format,
  MaxBytes,
  MaxTotalBytes,
  ReportFormat,
  Json,
  Quiet,
  Table,
  TableCheck,
  Rows,
  MaxCharacters,
  Test,
};

// What an option's value is, which tells how it is shown and completed.
enum class ValueKind {
  None,          // a flag
  Files,         // the operands: any number of files
  File,          // the next word names a file
  Directory,     // the next word names a folder
  Number,        // the next word is a number
  Choice,        // the next word is one of the choices
  JoinedChoice,  // nothing, or "=" and one of the choices joined to the name
};

struct OptionEntry {
  OptionId id;
  std::string_view shortName;  // "-o", or empty
  std::string_view longName;   // "--output"; for the operands, their name
  ValueKind value;
  std::string_view argument;  // the value's name, "OUT"; empty for choices
  std::string_view choices;   // separated by "|"
  unsigned scopes;
  std::string_view help;  // the line --help shows
  // What the manual says, in roff, where it needs more than the help line.
  std::string_view manual;
  // Options this one cannot be given with, as bits of OptionId.
  unsigned excludes = 0;
};

constexpr unsigned Bit(OptionId id) {
  return 1u << static_cast<unsigned>(id);
}

std::span<const SubcommandEntry> SubcommandTable();

// In the order --help, the manual and the completion list them.
std::span<const OptionEntry> OptionTable();

// The choices of `entry`, in the table's order.
std::vector<std::string_view> ChoicesOf(const OptionEntry& entry);

}  // namespace morvane::cli

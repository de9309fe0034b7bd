// morvane-cli table: the dictionary's rows in dictionary order, for other
// table-driven tools.  UTF-8 (the phrases are ASCII, so Windows-1252 is
// the same bytes), LF after every line, no byte order mark.
//
//   tbl   "151E=@Do you want to ": the code's two bytes as four upper-case
//         hexadecimal digits, "=", the phrase exactly, blanks at its ends
//         included
//   tsv   a header "code<TAB>bytes<TAB>phrase", then "[15 1E]<TAB>151E<TAB>
//         @Do you want to " (no phrase holds a tab)
//   json  an array of {"row": 1, "code": "[15 1E]", "bytes": "151E",
//         "phrase": "@Do you want to "}, rows counted from 1 as the lines
//         of the tbl form
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "cli/commands/run_options.h"

namespace morvane::cli {

std::string FormatTable(TableFormat format);

// `rows` in the tbl form, as FormatTable writes the built-in ones.
std::string FormatRows(std::span<const TableRow> rows);

// Writes the table to standard output or `options.output`.  Returns the
// exit status: 0 done, 1 the output could not be written.  With
// --check, lists how the table in that file differs from the built-in one
// instead: 0 the same rows, 1 not, 2 unreadable or refused.
int RunTable(const Options& options, std::ostream& diagnostics);

// The table in the file at `path` (--table), read in `encoding`; nothing,
// each problem told to `diagnostics` as "morvane-cli: PATH:LINE: reason",
// when it cannot be read or the passes cannot take it.
std::optional<Table> LoadTable(const std::string& path, Encoding encoding,
                               std::ostream& diagnostics);

}  // namespace morvane::cli

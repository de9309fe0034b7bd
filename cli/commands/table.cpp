/*
 * Writes the built-in dictionary out as a table, reads a table from a file, and compares such a
 * file with the built-in rows. RunTable is the entry for the command: it either hands over to
 * RunTableCheck or formats the table and writes it to a file or standard output. Failures are
 * caught here and become a message on the diagnostics stream and an exit status, or an empty
 * result from LoadTable.
 */
#include "cli/commands/table.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <algorithm>
#include <optional>

#include "cli/commands/problem_message.h"
#include "cli/files/atomic_file.h"
#include "cli/files/file_descriptor_io.h"
#include "cli/script_text/positional_reading.h"
#include "coding/passes.h"
#include "text/utf8.h"

namespace morvane::cli {
namespace {

std::string Utf8(std::u16string_view text) {
  std::string bytes;
  text::AppendUtf8(text, bytes);
  return bytes;
}

// "151E" for "[15 1E]".
std::string HexBytes(std::u16string_view code) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(CodeValue(code)));
  return digits;
}

}  // namespace

// Tbl gives lines such as 151E=phrase with no header; Tsv puts a header first and the code's own
// text before the hex digits.
std::string FormatTable(TableFormat format) {
  if (format == TableFormat::Json) {
    // One row a line, so that the file reads and compares as the others do.
    std::string rows = "[";
    for (std::size_t row = 0; row < kDictionary.size(); ++row) {
      const nlohmann::ordered_json object = {{"row", row + 1},
                                             {"code", Utf8(kDictionary[row].code)},
                                             {"bytes", HexBytes(kDictionary[row].code)},
                                             {"phrase", Utf8(kDictionary[row].phrase)}};
      // The separator goes before each row, so no comma follows the last one.
      rows += (row == 0 ? "\n" : ",\n") + object.dump();
    }
    return rows + "\n]\n";
  }
  std::string table = format == TableFormat::Tsv ? "code\tbytes\tphrase\n" : "";
  for (const Row& row : kDictionary) {
    if (format == TableFormat::Tsv) table += Utf8(row.code) + '\t';
    table +=
        HexBytes(row.code) + (format == TableFormat::Tsv ? '\t' : '=') + Utf8(row.phrase) + '\n';
  }
  return table;
}

std::string FormatRows(std::span<const TableRow> rows) {
  std::string table;
  for (const TableRow& row : rows) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(row.value));
    // The parentheses make '=' and the phrase a string first; digits + '=' alone would move a
    // pointer instead of joining text.
    table += digits + ('=' + Utf8(row.phrase)) + '\n';
  }
  return table;
}

// Empty when reading throws or when the reading produced no table; the problems found are printed
// in either outcome of the reading, so a caller must test the result.
std::optional<Table> LoadTable(const std::string& path, Encoding encoding,
                               std::ostream& diagnostics) {
  TableReading reading;
  try {
    reading = ReadTable(ReadFileText(ReadInput(path), encoding).text);
  } catch (...) {
    diagnostics << DescribeCaughtException(path);
    return std::nullopt;
  }
  for (const TableReading::Problem& problem : reading.problems)
    diagnostics << "morvane-cli: " << path << ':' << problem.line << ": " << problem.reason << '\n';
  return std::move(reading.table);
}

namespace {

// The quotes make blanks at either end of a phrase visible in the message.
std::string Shown(std::u16string_view phrase) {
  return '"' + Utf8(phrase) + '"';
}

// How `phrase` differs from `builtIn`, in words.
std::string PhraseChange(std::u16string_view phrase, std::u16string_view builtIn) {
  auto trimmedEnd = [](std::u16string_view s) {
    // For a phrase of blanks only, npos + 1 wraps to 0 and the result is empty.
    return s.substr(0, s.find_last_not_of(u' ') + 1);
  };
  auto trimmedStart = [](std::u16string_view s) {
    const std::size_t first = s.find_first_not_of(u' ');
    // Passing npos to substr would throw, so a phrase of blanks only gives an empty view.
    return first == std::u16string_view::npos ? s.substr(s.size()) : s.substr(first);
  };
  // Matches only when all the trailing blanks are gone: "the" for "the " is named so, while losing
  // one of two blanks, or blanks at both ends, falls to the general wording below.
  if (phrase == trimmedEnd(builtIn) && phrase.size() < builtIn.size())
    return "the phrase lost its trailing blanks: " + Shown(phrase) + " for " + Shown(builtIn);
  if (phrase == trimmedStart(builtIn) && phrase.size() < builtIn.size())
    return "the phrase lost its leading blanks: " + Shown(phrase) + " for " + Shown(builtIn);
  return "the phrase " + Shown(phrase) + " for " + Shown(builtIn);
}

// Lists, row by row, how `table` differs from the built-in rows; returns
// whether it does.
bool ListDifferences(const std::string& path, const TableReading& table, std::string& out) {
  const Table& builtIn = Table::BuiltIn();
  bool differs = false;
  // Rows are paired by position, not by code, up to the longer of the two tables. A row left out
  // in the middle therefore shifts those after it, and they are compared with the wrong
  // neighbours.
  const std::size_t rows = std::max(table.rows.size(), builtIn.size());
  for (std::size_t r = 0; r < rows; ++r) {
    // Starts each entry as path:line: row n, with "end" for the line where the file has no such
    // row.
    const std::string where = path + ':' +
                              (r < table.lines.size() ? std::to_string(table.lines[r])
                                                      : std::string("end")) +
                              ": row " + std::to_string(r + 1) + ": ";
    if (r >= table.rows.size()) {
      out += where + "missing: " + HexBytes(builtIn[r].code) + '=' + Utf8(builtIn[r].phrase) + '\n';
      differs = true;
      continue;
    }
    const TableRow& row = table.rows[r];
    const std::u16string code = CodeOf(row.value);
    if (r >= builtIn.size()) {
      out += where + "added: " + HexBytes(code) + '=' + Utf8(row.phrase) + '\n';
      differs = true;
      continue;
    }
    std::string change;
    if (code != builtIn[r].code)
      change = "the code " + HexBytes(code) + " for " + HexBytes(builtIn[r].code);
    // A row may differ in both parts; the comma joins them, as in: the code 151F for 151E, the
    // phrase "a" for "b".
    if (row.phrase != builtIn[r].phrase)
      change += (change.empty() ? "" : ", ") + PhraseChange(row.phrase, builtIn[r].phrase);
    if (change.empty()) continue;
    out += where + change + '\n';
    differs = true;
  }
  return differs;
}

// Needs options.tableCheck to be set, which RunTable tests first. Returns 0 when the rows agree, 1
// when they differ, and 2 when the file cannot be read, its table is refused or the listing cannot
// be written.
int RunTableCheck(const Options& options, std::ostream& diagnostics) {
  const std::string& path = *options.tableCheck;
  TableReading reading;
  try {
    reading = ReadTable(ReadFileText(ReadInput(path), options.encoding).text);
  } catch (...) {
    diagnostics << DescribeCaughtException(path);
    return 2;
  }
  for (const TableReading::Problem& problem : reading.problems)
    diagnostics << "morvane-cli: " << path << ':' << problem.line << ": " << problem.reason << '\n';
  // The differences are listed for a refused table too, as they tell why
  // (a phrase that lost its trailing blanks grows past the row after it).
  std::string listing;
  const bool differs = ListDifferences(path, reading, listing);
  // This has its own try because a failure here belongs to standard output, so the message is not
  // given the table's path.
  try {
    if (!listing.empty()) WriteStandardOutput(listing);
  } catch (...) {
    diagnostics << DescribeCaughtException("");
    return 2;
  }
  // Tested before the differences, so a refused table gives 2 even when differences were listed.
  if (!reading.table) return 2;
  return differs ? 1 : 0;
}

}  // namespace

int RunTable(const Options& options, std::ostream& diagnostics) {
  if (options.tableCheck) return RunTableCheck(options, diagnostics);
  try {
    const std::string table = FormatTable(options.tableFormat);
    if (!options.output) {
      WriteStandardOutput(table);
      return 0;
    }
    // The table can always be made again.
    AtomicFile file(*options.output, AtomicFile::Unnamed::WherePossible,
                    AtomicFile::Flush::ToSystem);
    // Commit comes after the whole table is written; if Write throws, it is skipped and the status
    // is 1.
    file.Write(table);
    file.Commit();
    return 0;
  } catch (...) {
    diagnostics << DescribeCaughtException("");
    return 1;
  }
}

}  // namespace morvane::cli

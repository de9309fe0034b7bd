#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "coding/dictionary.h"
#include "coding/notation.h"

namespace morvane {
namespace {

char16_t Lower(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit;
}

std::string Quoted(std::u16string_view phrase) {
  std::string out = "\"";
  for (const char16_t unit : phrase) {
    if (unit >= 0x20 && unit < 0x7F) {
      out += static_cast<char>(unit);
    } else {
      constexpr char kDigits[] = "0123456789ABCDEF";
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(unit >> shift) & 0xF];
    }
  }
  return out + "\"";
}

// Why `unit` cannot stand in a phrase, or null.  The engines' proofs
// (DESIGN.md) take phrases to be printable ASCII without brackets: a
// bracket, to the search, can open or close a code, and a unit outside
// printable ASCII can pass the search's loose comparison with a code's
// digits or blank.
const char* UnitProblem(char16_t unit) {
  if (unit < 0x20 || unit == 0x7F) return "holds a control character";
  if (unit > 0x7F) return "holds a character outside ASCII";
  if (unit == u'[' || unit == u']' || unit == u'{' || unit == u'}')
    return "holds a bracket, which the search can take for a code's";
  return nullptr;
}

}  // namespace

std::u16string CodeOf(std::uint16_t value) {
  constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  return {u'[', kDigits[value >> 12],        kDigits[(value >> 8) & 0xF],
          u' ', kDigits[(value >> 4) & 0xF], kDigits[value & 0xF],
          u']'};
}

std::vector<TableProblem> ProblemsOf(std::span<const TableRow> rows,
                                     std::span<const std::size_t> lines) {
  auto name = [&](std::size_t r) {
    return r < lines.size() ? "line " + std::to_string(lines[r]) : "row " + std::to_string(r + 1);
  };
  std::vector<TableProblem> problems;
  if (rows.empty()) problems.push_back({0, "the table holds no rows"});
  if (rows.size() > kMostRows)
    problems.push_back({kMostRows, "more than " + std::to_string(kMostRows) + " rows"});
  std::vector<std::size_t> rowOfValue(std::size_t{1} << 16, rows.size());
  std::vector<std::u16string> codes;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const TableRow& row = rows[r];
    codes.push_back(CodeOf(row.value));
    const unsigned bank = row.value >> 8;
    if (bank < kFirstBank || bank > kLastBank)
      problems.push_back({r, "the code " + std::string(codes.back().begin(), codes.back().end()) +
                                 " lies outside banks 15 to 17"});
    if (rowOfValue[row.value] < r)
      problems.push_back({r, "the code " + std::string(codes.back().begin(), codes.back().end()) +
                                 " is given twice, first on " + name(rowOfValue[row.value])});
    else
      rowOfValue[row.value] = r;
    const std::size_t length = row.phrase.size();
    if (length < kShortestPhrase)
      problems.push_back({r, "the phrase " + Quoted(row.phrase) + " is shorter than 3 characters"});
    else if (length > kLongestPhrase)
      problems.push_back({r, "the phrase " + Quoted(row.phrase) + " is longer than 16 characters"});
    else if (r > 0 && length > rows[r - 1].phrase.size())
      problems.push_back({r, "the phrase " + Quoted(row.phrase) +
                                 " is longer than the row before's: lengths may not grow"});
    for (const char16_t unit : row.phrase)
      if (const char* problem = UnitProblem(unit)) {
        problems.push_back({r, "the phrase " + Quoted(row.phrase) + " " + problem});
        break;
      }
  }
  // Decompressing, a phrase put in inside a later row's code completes it
  // (" ca" in "[17[17 77]]").  The engines rebuild the text after such a
  // row, and their proofs rest on its own code lying in the text as given:
  // a row both fed and feeding would make a chain they do not follow.
  // A code is seven ASCII units, so a phrase lies in one only as one of
  // the code's few stretches: each stretch, its letter case ignored and
  // packed in a number, is looked up among the phrases, in place of trying
  // every phrase in every code (a table's load would take milliseconds).
  constexpr std::uint64_t kNoKey = ~std::uint64_t{0};
  auto key = [](std::u16string_view s) {
    if (s.size() > 7) return kNoKey;
    std::uint64_t packed = std::uint64_t{s.size()} << 56;
    for (std::size_t k = 0; k < s.size(); ++k) {
      if (s[k] > 0x7F) return kNoKey;
      packed |= std::uint64_t{Lower(s[k])} << (8 * k);
    }
    return packed;
  };
  // (key, row) pairs, sorted: the phrases; and the stretches of codes that
  // are some row's phrase, each with the row of its code.
  using Keyed = std::pair<std::uint64_t, std::size_t>;
  std::vector<Keyed> phraseKeys, phrasesInCodes;
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (const std::uint64_t k = key(rows[r].phrase); k != kNoKey) phraseKeys.push_back({k, r});
  std::sort(phraseKeys.begin(), phraseKeys.end());
  std::vector<std::size_t> fedBy(rows.size(), rows.size());
  // A row whose phrase lies in its own code: decompressing, the phrase put
  // in can complete that code again with the units around it ("{[15 FA]Fa]"
  // with "15 " for "[15 FA]" gives "{15 Fa]"), which the row's scan, going
  // on past its splice, never looks back at; the engines' replace-all
  // rests on no row doing so (DESIGN.md, section 4).
  std::vector<bool> inOwnCode(rows.size(), false);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::u16string_view code = codes[r];
    const std::uint64_t own = key(rows[r].phrase);
    for (std::size_t from = 0; from <= code.size(); ++from)
      for (std::size_t to = from; to <= code.size(); ++to) {
        const std::uint64_t k = key(code.substr(from, to - from));
        if (k == own && k != kNoKey) inOwnCode[r] = true;
        const auto first = std::lower_bound(phraseKeys.begin(), phraseKeys.end(), Keyed{k, 0});
        if (first == phraseKeys.end() || first->first != k) continue;
        phrasesInCodes.push_back({k, r});
        if (first->second < r) fedBy[r] = std::min(fedBy[r], first->second);
      }
  }
  std::sort(phrasesInCodes.begin(), phrasesInCodes.end());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (inOwnCode[r])
      problems.push_back({r, "the phrase " + Quoted(rows[r].phrase) +
                                 " lies inside its own code: decompressing, the phrase put "
                                 "in could make the code again"});
    std::size_t feeds = rows.size();
    if (const std::uint64_t k = key(rows[r].phrase); k != kNoKey) {
      const auto later =
          std::lower_bound(phrasesInCodes.begin(), phrasesInCodes.end(), Keyed{k, r + 1});
      if (later != phrasesInCodes.end() && later->first == k) feeds = later->second;
    }
    if (fedBy[r] < rows.size() && feeds < rows.size())
      problems.push_back({r, "the phrase " + Quoted(rows[r].phrase) + " lies inside the code of " +
                                 name(feeds) + ", and the phrase of " + name(fedBy[r]) +
                                 " inside this code: the decompress pass would chain them"});
  }
  std::stable_sort(problems.begin(), problems.end(),
                   [](const TableProblem& a, const TableProblem& b) { return a.row < b.row; });
  return problems;
}

const Table& Table::BuiltIn() {
  static const Table table = [] {
    Table built;
    built.data_ = std::make_shared<Data>();
    built.data_->rows.assign(kDictionary.begin(), kDictionary.end());
    return built;
  }();
  return table;
}

Table::Table(std::span<const TableRow> rows) : Table(rows, Checked{}) {
  if (const std::vector<TableProblem> problems = ProblemsOf(rows); !problems.empty())
    throw std::invalid_argument("row " + std::to_string(problems.front().row + 1) + ": " +
                                problems.front().reason);
}

Table::Table(std::span<const TableRow> rows, Checked) : data_(std::make_shared<Data>()) {
  // The strings are made before any view of them is taken, and never move.
  data_->strings.reserve(2 * rows.size());
  for (const TableRow& row : rows) {
    data_->strings.push_back(row.phrase);
    data_->strings.push_back(CodeOf(row.value));
  }
  for (std::size_t r = 0; r < rows.size(); ++r)
    data_->rows.push_back({data_->strings[2 * r], data_->strings[2 * r + 1]});
}

TableReading ReadTable(std::u16string_view text) {
  TableReading reading;
  std::size_t line = 0;
  for (std::size_t at = 0; at < text.size();) {
    ++line;
    std::size_t end = text.find_first_of(u"\r\n", at);
    if (end == std::u16string_view::npos) end = text.size();
    const std::u16string_view content = text.substr(at, end - at);
    at = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
    if (content.find_first_not_of(u" \t") == std::u16string_view::npos || content[0] == u'#')
      continue;
    std::int32_t value = content.size() > 4 && content[4] == u'=' ? 0 : -1;
    for (std::size_t k = 0; k < 4 && value >= 0; ++k)
      value = k < content.size() && HexDigitValue(content[k]) >= 0
                  ? value * 16 + HexDigitValue(content[k])
                  : -1;
    if (value < 0) {
      reading.problems.push_back(
          {line,
           "not a row: four hexadecimal digits, \"=\" and the phrase, as 151E=@Do you want to "});
      continue;
    }
    reading.rows.push_back({static_cast<std::uint16_t>(value), std::u16string(content.substr(5))});
    reading.lines.push_back(line);
  }
  for (TableProblem& problem : ProblemsOf(reading.rows, reading.lines))
    reading.problems.push_back({problem.row < reading.lines.size() ? reading.lines[problem.row]
                                                                   : std::max<std::size_t>(line, 1),
                                std::move(problem.reason)});
  std::stable_sort(reading.problems.begin(), reading.problems.end(),
                   [](const TableReading::Problem& a, const TableReading::Problem& b) {
                     return a.line < b.line;
                   });
  // The rows were checked just above.
  if (reading.problems.empty()) reading.table = Table(reading.rows, Table::Checked{});
  return reading;
}

bool operator==(const Table& a, const Table& b) {
  return a.data_ == b.data_ ||
         std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Row& x, const Row& y) {
           return x.phrase == y.phrase && x.code == y.code;
         });
}

}  // namespace morvane

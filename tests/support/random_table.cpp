#include "support/random_table.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "coding/notation.h"
#include "support/random_draws.h"

namespace morvane::oracle {
namespace {

using namespace std::string_view_literals;

// Alphabets a table's phrases are drawn from, each small so that phrases
// overlap and lie in one another.
constexpr std::u16string_view kAlphabets[] = {
    u"abAB "sv, u"@`aA "sv, u"xyz"sv, u"ca17 "sv, u"15EeBb "sv, u"a.!' "sv, u"oO0 -*"sv,
};

std::u16string RandomPhrase(std::mt19937& random, std::u16string_view alphabet,
                            const std::vector<TableRow>& made) {
  const std::size_t length = static_cast<std::size_t>(Between(random, kShortestPhrase, 9));
  std::u16string phrase;
  if (!made.empty() && Chance(random, 40)) {
    // A part of a phrase made before, or one grown from it at either end.
    const std::u16string& other = Pick(random, made).phrase;
    const std::size_t from = std::uniform_int_distribution<std::size_t>(0, other.size() - 1)(random);
    phrase = other.substr(from, length);
    while (phrase.size() < length)
      phrase = Chance(random, 50) ? phrase + Pick(random, alphabet) : Pick(random, alphabet) + phrase;
  } else {
    for (std::size_t i = 0; i < length; ++i) phrase += Pick(random, alphabet);
  }
  return phrase;
}

}  // namespace

Table RandomTable(std::mt19937& random, int mostRows) {
  const std::u16string_view alphabet = Pick(random, kAlphabets);
  const std::u16string_view second = Pick(random, kAlphabets);
  std::vector<TableRow> rows;
  const int count = Between(random, 1, mostRows);
  std::vector<bool> used(std::size_t{1} << 16);
  for (int i = 0; i < count; ++i) {
    TableRow row;
    do {
      row.value = static_cast<std::uint16_t>(Between(random, kFirstBank, kLastBank) << 8 |
                                             Between(random, 0, 255));
    } while (used[row.value]);
    used[row.value] = true;
    row.phrase = RandomPhrase(random, Chance(random, 70) ? alphabet : second, rows);
    rows.push_back(std::move(row));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const TableRow& a, const TableRow& b) {
    return a.phrase.size() > b.phrase.size();
  });
  // Rows the passes refuse (a chain of phrases completing codes) are left
  // out, one at a time, until none is.
  for (;;) {
    const std::vector<TableProblem> problems = ProblemsOf(rows);
    if (problems.empty()) break;
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(problems.front().row));
  }
  return Table(rows);
}

const Table& LoadedCopyOfBuiltIn() {
  static const Table copy = [] {
    std::vector<TableRow> rows;
    for (const Row& row : Table::BuiltIn())
      rows.push_back({static_cast<std::uint16_t>(CodeValue(row.code)), std::u16string(row.phrase)});
    return Table(rows);
  }();
  return copy;
}

std::string Listing(const Table& table) {
  std::string out;
  for (const Row& row : table)
    out += std::string(row.code.begin(), row.code.end()) + "=" +
           std::string(row.phrase.begin(), row.phrase.end()) + "|\n";
  return out;
}

}  // namespace morvane::oracle

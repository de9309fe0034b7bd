#include "coding/lossless/exact_parse.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <vector>

#include "search/automaton.h"

namespace morvane {
namespace {

constexpr std::size_t kCodeBytes = ByteCount({0, kCodeLength});
constexpr std::int16_t kPlain = -1;  // a piece of one character

// best[i] of the parse below is needed only for the next 16 positions, the
// longest phrase, and at a group's end, which is the last one computed.
constexpr std::size_t kRecent = 32;

// The phrases read backward, letter for letter: the state reached on the
// unit at position i names every phrase that begins at i.  Exact case
// makes more states than 16-bit offsets can reach.
using PhraseAutomaton = Automaton<std::uint32_t>;

// Built once for each table and kept with it: the automaton, and each
// row's phrase length, read at every phrase found, packed close together.
struct Phrases final : Table::Derived {
  explicit Phrases(const Table& table)
      : automaton(PhraseColumn(table), LetterCase::kKept, Reading::kBackward) {
    for (const Row& row : table) lengths.push_back(static_cast<std::uint8_t>(row.phrase.size()));
  }
  static std::vector<std::u16string_view> PhraseColumn(const Table& table) {
    std::vector<std::u16string_view> column;
    for (const Row& row : table) column.push_back(row.phrase);
    return column;
  }
  PhraseAutomaton automaton;
  std::vector<std::uint8_t> lengths;
};

const Phrases& PhrasesOf(const Table& table) {
  return table.Derive<Phrases>(kLosslessSlot, [&] { return std::make_unique<Phrases>(table); });
}

// Whether `limits` let the code of `row`, whose phrase is `length` long,
// stand at `begin`.
bool Allowed(const ParseLimits& limits, std::size_t begin, std::size_t row, std::size_t length) {
  const std::size_t end = begin + length;
  if (const std::optional<WrittenCode>& forced = limits.forced) {
    if (begin == forced->begin) return row == forced->row;
    if (begin < forced->begin && end > forced->begin) return false;
  }
  if (limits.lastRow.empty()) return true;
  const auto last = static_cast<std::int16_t>(row);
  return std::all_of(limits.lastRow.begin() + static_cast<std::ptrdiff_t>(begin),
                     limits.lastRow.begin() + static_cast<std::ptrdiff_t>(end),
                     [last](std::int16_t limit) { return limit >= last; });
}

}  // namespace

template <TextUnit Unit>
void ParseExactlyEach(const Table& table, std::basic_string_view<Unit> str,
                      const std::vector<Stretch>& groups, const ParseLimits& limits,
                      const std::function<void(const WrittenCode&)>& each) {
  const PhraseAutomaton& phrases = PhrasesOf(table).automaton;
  const std::uint8_t* const lengths = PhrasesOf(table).lengths.data();
  // From the end of the text to its start: best[i], the fewest bytes of
  // str[i..], and the first piece of a parse that has them.
  std::vector<std::int16_t> piece(str.size(), kPlain);
  std::array<std::size_t, kRecent> best{};
  auto bestAt = [&best](std::size_t i) -> std::size_t& { return best[i % kRecent]; };
  const std::size_t forcedAt = limits.forced ? limits.forced->begin : str.size();
  PhraseAutomaton::State state = PhraseAutomaton::kStart;
  std::size_t nextGroup = groups.size();  // the groups from here on are done
  for (std::size_t i = str.size(); i-- > 0;) {
    if (nextGroup > 0 && i < groups[nextGroup - 1].end) {
      const Stretch& group = groups[--nextGroup];
      bestAt(group.begin) = ByteCount(group) + bestAt(group.end);
      i = group.begin;
      state = PhraseAutomaton::kStart;  // no phrase reaches into a group
      continue;
    }
    state = phrases.Next(state, str[i]);
    std::size_t fewest = std::numeric_limits<std::size_t>::max();
    phrases.ForEachPattern(state, [&](std::size_t row) {
      const std::size_t bytes = kCodeBytes + bestAt(i + lengths[row]);
      if (bytes < fewest && Allowed(limits, i, row, lengths[row])) {
        fewest = bytes;
        piece[i] = static_cast<std::int16_t>(row);
      }
    });
    if (1 + bestAt(i + 1) < fewest && i != forcedAt) {
      fewest = 1 + bestAt(i + 1);
      piece[i] = kPlain;
    }
    bestAt(i) = fewest;
  }

  auto group = groups.begin();
  for (std::size_t i = 0; i < str.size();) {
    if (group != groups.end() && group->begin == i) {
      i = group->end;
      ++group;
    } else if (piece[i] == kPlain) {
      ++i;
    } else {
      const auto row = static_cast<std::size_t>(piece[i]);
      each(WrittenCode{i, row});
      i += lengths[row];
    }
  }
}

template <TextUnit Unit>
std::vector<WrittenCode> ParseExactly(const Table& table, std::basic_string_view<Unit> str,
                                      const std::vector<Stretch>& groups,
                                      const ParseLimits& limits) {
  std::vector<WrittenCode> codes;
  ParseExactlyEach(table, str, groups, limits,
                   [&codes](const WrittenCode& code) { codes.push_back(code); });
  return codes;
}

template void ParseExactlyEach<char16_t>(const Table&, std::u16string_view,
                                         const std::vector<Stretch>&, const ParseLimits&,
                                         const std::function<void(const WrittenCode&)>&);
template void ParseExactlyEach<char>(const Table&, std::string_view, const std::vector<Stretch>&,
                                     const ParseLimits&,
                                     const std::function<void(const WrittenCode&)>&);
template std::vector<WrittenCode> ParseExactly<char16_t>(const Table&, std::u16string_view,
                                                         const std::vector<Stretch>&,
                                                         const ParseLimits&);
template std::vector<WrittenCode> ParseExactly<char>(const Table&, std::string_view,
                                                     const std::vector<Stretch>&,
                                                     const ParseLimits&);

}  // namespace morvane

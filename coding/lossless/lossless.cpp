#include "coding/passes.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "coding/dictionary.h"
#include "coding/lossless/code_lookalikes.h"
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

const PhraseAutomaton& Phrases() {
  static const PhraseAutomaton phrases = [] {
    std::array<std::u16string_view, kRowCount> column;
    for (std::size_t row = 0; row < kRowCount; ++row) column[row] = kDictionary[row].phrase;
    return PhraseAutomaton(column, LetterCase::kKept, Reading::kBackward);
  }();
  return phrases;
}

}  // namespace

// The lossless pass (passes.h).  The compress pass ignores letter case
// and the search's loose equalities, so "MAN" comes back as "man"; this
// pass replaces exact phrases only.
//
// Why decmp(CompressLossless(text).text) == text for every text in which
// the decompress pass finds no code: a code the pass writes can only
// be read back as itself: a window the decompress pass accepts ends in "]"
// and holds no other "]", and neither a phrase nor a code's first six units
// hold one, so any other window lies in the text as given, with the
// phrases put back.  There it is a lookalike (see code_lookalikes.h) that
// the text's own scan jumps over; the pass writes no code before the end
// of the last lookalike, so every scan lands as it did on the text.
LosslessCompression CompressLossless(InString& search, std::u16string_view str) {
  LosslessCompression result;
  result.expandableCode = FindExpandableCode(search, str);
  if (result.expandableCode) return result;

  const std::vector<CodeLookalike> lookalikes = FindCodeLookalikes(str);
  const std::size_t firstCode = lookalikes.empty() ? 0 : lookalikes.back().stretch.end;
  const std::vector<Stretch> groups = FindByteGroups(str);
  const PhraseAutomaton& phrases = Phrases();

  // From the end of the text to its start: best[i], the fewest bytes of
  // str[i..], and the first piece of a parse that has them.
  std::vector<std::int16_t> piece(str.size(), kPlain);
  std::array<std::size_t, kRecent> best{};
  auto bestAt = [&best](std::size_t i) -> std::size_t& { return best[i % kRecent]; };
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
    if (i >= firstCode)
      phrases.ForEachPattern(state, [&](std::size_t row) {
        const std::size_t bytes = kCodeBytes + bestAt(i + kDictionary[row].phrase.size());
        if (bytes < fewest) {
          fewest = bytes;
          piece[i] = static_cast<std::int16_t>(row);
        }
      });
    if (1 + bestAt(i + 1) < fewest) {
      fewest = 1 + bestAt(i + 1);
      piece[i] = kPlain;
    }
    bestAt(i) = fewest;
  }

  std::u16string& out = result.text;
  out.reserve(str.size());
  auto group = groups.begin();
  for (std::size_t i = 0; i < str.size();) {
    if (group != groups.end() && group->begin == i) {
      out.append(str.substr(i, group->end - i));
      i = group->end;
      ++group;
    } else if (piece[i] == kPlain) {
      out += str[i];
      ++i;
    } else {
      const Row& row = kDictionary[static_cast<std::size_t>(piece[i])];
      out.append(row.code);
      i += row.phrase.size();
      ++result.replaced;
    }
  }
  return result;
}

}  // namespace morvane

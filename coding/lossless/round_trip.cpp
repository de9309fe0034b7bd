#include "coding/lossless/round_trip.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "coding/dictionary.h"
#include "coding/lossless/code_lookalikes.h"
#include "coding/lossless/fewest_search.h"
#include "coding/lossless/lookalikes_taken.h"
#include "coding/one_scan/one_scan.h"
#include "coding/string_sink.h"

namespace morvane {
namespace {

// The text as the decompress pass with `table` gives it back.
template <TextUnit Unit>
std::basic_string<Unit> Decompressed(const Table& table, InString& search,
                                     std::basic_string_view<Unit> text) {
  BasicStringSink<Unit> out(text.size());
  std::size_t expanded = 0;
  DecompressInOneScan(table, {}, search, text, out, expanded);
  return out.Take();
}

// A look-alike that the pass takes is kept from it by writing no code of a
// later row over the units before it: first this many, then twice as many
// each time it is taken again, up to the whole text before it.  The scans
// from wherever a code leaves them soon meet the text's own scan, which
// jumps over the look-alike.
constexpr std::size_t kFirstGuard = 4;

// The parses one compression may try before it settles for a safe one,
// and what each may spend on the rows' scans, in times the text.
constexpr int kParseBudget = 24;
constexpr std::size_t kReadsPerParse = 8;

// Where the decompress pass takes a look-alike in the text as given, a
// code of a later row up to this many units before it (or inside it) may
// move the scan past it; this many such codes are tried.
constexpr std::size_t kDivertingReach = 16;
constexpr std::size_t kDivertingCodes = 12;

// The stretch of the text parsed here, and what follows it: the decompress
// pass gives the rest back as it is, whatever the head becomes, so the
// head's round trip is the text's.
template <TextUnit Unit>
struct Head {
  const Table& table;
  std::basic_string_view<Unit> str;
  std::basic_string_view<Unit> rest;
  std::vector<Stretch> groups;
  std::vector<CodeLookalike> lookalikes;
  std::size_t unitsToRead;  // by the rows' scans, for each parse
};

// The first unit where `str` and `back` differ, each followed by `rest`.
template <TextUnit Unit>
std::size_t FirstDifference(std::basic_string_view<Unit> str, std::basic_string_view<Unit> back,
                            std::basic_string_view<Unit> rest) {
  auto i = static_cast<std::size_t>(
      std::mismatch(str.begin(), str.end(), back.begin(), back.end()).first - str.begin());
  // Where one is a start of the other, the longer goes on against `rest`.
  auto unit = [rest](std::basic_string_view<Unit> s, std::size_t at) {
    return at < s.size() ? s[at] : rest[at - s.size()];
  };
  const std::size_t end = std::min(str.size(), back.size()) + rest.size();
  while (i < end && unit(str, i) == unit(back, i)) ++i;
  return i;
}

// The look-alike that the decompress pass took first in `back`, what it
// made of the head: the first one that ends past the first unit where the
// two texts differ.
template <TextUnit Unit>
std::optional<std::size_t> FirstTaken(const Head<Unit>& head, std::basic_string_view<Unit> back) {
  const std::size_t differs = FirstDifference(head.str, back, head.rest);
  const auto found = std::find_if(head.lookalikes.begin(), head.lookalikes.end(),
                                  [&](const CodeLookalike& l) { return l.stretch.end > differs; });
  if (found == head.lookalikes.end()) return std::nullopt;
  return static_cast<std::size_t>(found - head.lookalikes.begin());
}

// The parse with the fewest bytes found whose decompress is the head: the
// free parse, then, while the pass takes look-alikes, the same with codes
// of later rows held back before those, each time over a wider stretch.
// Only a parse that the real decompress pass brings back is answered;
// `budget` counts the parses left.
template <TextUnit Unit>
std::optional<std::vector<WrittenCode>> RoundTripParse(InString& search, const Head<Unit>& head,
                                                       ParseLimits limits, int& budget) {
  const std::vector<CodeLookalike>& lookalikes = head.lookalikes;
  std::vector<std::size_t> guarded(lookalikes.size(), 0);  // units before each
  while (budget-- > 0) {
    std::vector<WrittenCode> codes = ParseExactly(head.table, head.str, head.groups, limits);
    std::vector<std::size_t> taken =
        FindTakenLookalikes(head.table, search, head.str, lookalikes, codes, head.unitsToRead);
    if (taken.empty()) {
      const std::basic_string<Unit> back =
          Decompressed<Unit>(head.table, search, WithCodes(head.table, head.str, codes));
      if (back == head.str) return codes;
      const std::optional<std::size_t> first = FirstTaken(head, std::basic_string_view<Unit>(back));
      if (!first) return std::nullopt;
      taken.push_back(*first);
    }
    if (limits.lastRow.empty())
      limits.lastRow.assign(head.str.size(), static_cast<std::int16_t>(head.table.size() - 1));
    bool widened = false;
    // Holds back the codes of rows after the look-alike's over `units`
    // before it, at most the whole text before it.
    auto guard = [&](std::size_t k, std::size_t units) {
      const Stretch& before = lookalikes[k].stretch;
      const std::size_t held = std::min(units, before.begin);
      if (held <= guarded[k]) return;
      // The units nearer the look-alike are held back already.
      for (std::size_t u = before.begin - held; u < before.begin - guarded[k]; ++u)
        limits.lastRow[u] =
            std::min(limits.lastRow[u], static_cast<std::int16_t>(lookalikes[k].row));
      guarded[k] = held;
      widened = true;
    };
    for (const std::size_t k : taken) guard(k, guarded[k] == 0 ? kFirstGuard : 2 * guarded[k]);
    if (!widened) return std::nullopt;
  }
  return std::nullopt;
}

bool OverlapsAGroup(const std::vector<Stretch>& groups, std::size_t begin, std::size_t end) {
  const auto after = std::lower_bound(groups.begin(), groups.end(), begin,
                                      [](const Stretch& g, std::size_t b) { return g.end <= b; });
  return after != groups.end() && after->begin < end;
}

// Codes of rows after `row` that could keep the decompress pass's scan for
// `row` off `taken`: exact phrases ending at most kDivertingReach units
// before it, or lying inside it, the nearest first.
template <TextUnit Unit>
std::vector<WrittenCode> DivertingCodes(const Table& table, std::basic_string_view<Unit> str,
                                        const std::vector<Stretch>& groups,
                                        const CodeLookalike& taken) {
  const Stretch& at = taken.stretch;
  const std::size_t from = at.begin - std::min(at.begin, kDivertingReach + kLongestPhrase);
  std::vector<WrittenCode> codes;
  for (std::size_t begin = from; begin < at.end; ++begin)
    for (std::size_t row = taken.row + 1; row < table.size(); ++row) {
      const std::u16string_view phrase = table[row].phrase;
      const std::size_t end = begin + phrase.size();
      const bool before = end <= at.begin && end + kDivertingReach >= at.begin;
      const bool inside = begin > at.begin && end < at.end;
      if ((before || inside) && StartsWithAscii(str.substr(begin), phrase) &&
          !OverlapsAGroup(groups, begin, end))
        codes.push_back({begin, row});
    }
  std::stable_sort(codes.begin(), codes.end(), [&](const WrittenCode& a, const WrittenCode& b) {
    return a.begin + table[a.row].phrase.size() > b.begin + table[b.row].phrase.size();
  });
  if (codes.size() > kDivertingCodes) codes.resize(kDivertingCodes);
  return codes;
}

// A parse whose decompress is the head although the pass takes `taken` in
// the head itself: the free parse, or one with a code that moves the pass's
// scan past it, the one with the fewest bytes among those found.
template <TextUnit Unit>
std::optional<std::vector<WrittenCode>> DivertedParse(InString& search, const Head<Unit>& head,
                                                      const CodeLookalike& taken) {
  // The free parse may do it already.
  int one = 1;
  if (auto parse = RoundTripParse(search, head, {}, one)) return parse;
  std::optional<std::vector<WrittenCode>> best;
  std::size_t fewest = 0;
  int budget = kParseBudget;
  for (const WrittenCode& code : DivertingCodes(head.table, head.str, head.groups, taken)) {
    ParseLimits limits;
    limits.forced = code;
    std::optional<std::vector<WrittenCode>> parse =
        RoundTripParse(search, head, std::move(limits), budget);
    if (!parse) continue;
    // The rest is written alike in every parse.
    const std::size_t bytes =
        GameByteSize(std::basic_string_view<Unit>(WithCodes(head.table, head.str, *parse)));
    if (!best || bytes < fewest) {
      best = std::move(parse);
      fewest = bytes;
    }
  }
  return best;
}

}  // namespace

// The lossless pass (passes.h) up to `end`.  The compress pass ignores
// letter case and the search's loose equalities, so "MAN" comes back as
// "man"; this pass replaces exact phrases only, and answers only a parse
// that the decompress pass brings back.
//
// Without look-alikes (code_lookalikes.h) the fewest bytes always come
// back: a window the decompress pass accepts ends in "]" and holds no other
// "]", and neither a phrase nor a code's first six units hold one, so
// every window it accepts is a written code.  Near a look-alike a code may
// move a row's scan onto it (lookalikes_taken.h); then codes of later rows
// are held back before it, over a stretch that grows until the scans meet
// the text's own.  Where that does not settle within a few parses, the
// pass writes no code before the end of the last look-alike, so that every
// row's scan reaches each look-alike over the original text and lands as
// it did there.
template <TextUnit Unit>
RoundTripCodes ParseForRoundTrip(const Table& table, InString& search,
                                 std::basic_string_view<Unit> str, std::size_t end) {
  RoundTripCodes result;
  const Head<Unit> head{table,
                        str.substr(0, end),
                        str.substr(end),
                        FindByteGroups(str.substr(0, end)),
                        FindCodeLookalikes(table, str.substr(0, end)),
                        kReadsPerParse * str.size()};
  const std::vector<CodeLookalike>& lookalikes = head.lookalikes;
  std::optional<std::vector<WrittenCode>> codes;
  if (lookalikes.empty()) {
    codes = ParseExactly(table, head.str, head.groups);
  } else if (const std::optional<Stretch> expandable =
                 FirstExpandableCode(table, search, head.str)) {
    // A group is a code as it stands, which no scan jumps over.
    const auto taken =
        std::find_if(lookalikes.begin(), lookalikes.end(),
                     [&](const CodeLookalike& l) { return l.stretch == *expandable; });
    const bool aCode = taken == lookalikes.end() ||
                       OverlapsAGroup(head.groups, expandable->begin, expandable->end);
    if (!aCode) codes = DivertedParse(search, head, *taken);
    if (aCode) {
      // Every parse keeps it, and the pass takes it in every one.
      result.expandableCode = expandable;
      return result;
    }
    if (!codes && NoParseKeepsItsRowOff(table, search, head.str, head.groups, *taken)) {
      result.expandableCode = expandable;
      return result;
    }
    if (!codes) {
      const FewestSearch found =
          SearchFewest(table, search, head.str, head.groups, lookalikes, std::nullopt);
      result.fewest = found.complete;
      if (!found.codes) {
        result.expandableCode = expandable;
        return result;
      }
      result.codes = std::move(*found.codes);
      return result;
    }
  } else {
    int budget = kParseBudget;
    codes = RoundTripParse(search, head, {}, budget);
    if (!codes) {
      ParseLimits limits;
      limits.lastRow.assign(head.str.size(), static_cast<std::int16_t>(table.size() - 1));
      std::fill_n(limits.lastRow.begin(), lookalikes.back().stretch.end, std::int16_t{-1});
      codes = ParseExactly(table, head.str, head.groups, limits);
    }
  }
  if (!lookalikes.empty()) {
    // The forms above come back, but near look-alikes they need not have
    // the fewest bytes.
    FewestSearch found = SearchFewest(
        table, search, head.str, head.groups, lookalikes,
        GameByteSize(std::basic_string_view<Unit>(WithCodes(table, head.str, *codes))));
    result.fewest = found.complete;
    if (found.codes) codes = std::move(found.codes);
  }
  result.codes = std::move(*codes);
  return result;
}

template RoundTripCodes ParseForRoundTrip<char16_t>(const Table&, InString&, std::u16string_view,
                                                    std::size_t);
template RoundTripCodes ParseForRoundTrip<char>(const Table&, InString&, std::string_view,
                                                std::size_t);

}  // namespace morvane

/*
 * Holds the multi-pattern automaton to a plain search that tries each pattern at each position.
 * The caseless tests collect reported (pattern, begin) pairs from a whole scan, from a scan in
 * parts or from packed parts, and compare them with that search or with one another. The backward
 * test steps the automaton by hand instead and compares the patterns named at each state. Texts
 * come from generators with fixed seeds, so a failing seed can be run again alone.
 */
#include "search/automaton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "coding/dictionary.h"
#include "support/tricky_text.h"

namespace morvane {
namespace {

using CaselessAutomaton = Automaton<std::uint16_t>;

CaselessAutomaton Caseless(std::span<const std::u16string_view> patterns) {
  return CaselessAutomaton(patterns, LetterCase::kIgnored, Reading::kForward);
}

using Occurrences = std::set<std::pair<std::size_t, std::size_t>>;  // (pattern, begin)

// Collects the reports of one scan into a set, which forgets their order and any repeats; order is
// therefore checked roughly while the scan runs.
Occurrences Found(const CaselessAutomaton& automaton, std::u16string_view text) {
  Occurrences found;
  std::size_t lastEnd = 0;
  automaton.Scan(std::u16string_view(text), [&](std::size_t pattern, std::size_t begin) {
    found.insert({pattern, begin});
    // `lastEnd` holds the largest begin so far. Among reports ordered by end, a longer pattern may
    // begin before a shorter one reported earlier, as "she" does before "he", hence the slack of
    // 16 units. The comparison keeps the unsigned subtraction from wrapping near the start.
    EXPECT_GE(begin, lastEnd > 16 ? lastEnd - 16 : 0);  // reported in order of end
    lastEnd = std::max(lastEnd, begin);
  });
  return found;
}

// Folds A to Z only, so U+00C8 and other letters beyond ASCII stay distinct.
char16_t Folded(char16_t c) {
  return c >= u'A' && c <= u'Z' ? c + 32 : c;
}

// The reference result: quadratic, but simple enough to check by eye. Adding the pattern's length
// to `b`, rather than subtracting it from the text's size, keeps a text shorter than the pattern
// from wrapping the unsigned bound.
Occurrences NaivelyFound(const std::vector<std::u16string_view>& patterns,
                         std::u16string_view text) {
  Occurrences found;
  for (std::size_t p = 0; p < patterns.size(); ++p)
    for (std::size_t b = 0; b + patterns[p].size() <= text.size(); ++b) {
      bool equal = true;
      for (std::size_t i = 0; i < patterns[p].size() && equal; ++i)
        equal = Folded(text[b + i]) == Folded(patterns[p][i]);
      if (equal) found.insert({p, b});
    }
  return found;
}

TEST(AutomatonTest, FindsOverlappingMatchesIgnoringAsciiCase) {
  const std::vector<std::u16string_view> patterns = {u"he", u"she", u"his", u"hers"};
  // In "uSHErs", "she" begins at 1 and both "he" and "hers" at 2; "hIs" begins at 10. The "h" at 7
  // yields nothing, since U+00C8 is no "e" in either case.
  const CaselessAutomaton automaton = Caseless(patterns);
  EXPECT_EQ(Found(automaton, u"uSHErs h\u00C8 hIs"),
            (Occurrences{{0, 2}, {1, 1}, {3, 2}, {2, 10}}));
}

TEST(AutomatonTest, AgreesWithANaiveSearchOnTheDictionary) {
  for (bool phrases : {true, false}) {
    std::vector<std::u16string_view> patterns;
    for (const Row& row : kDictionary) patterns.push_back(phrases ? row.phrase : row.code);
    const CaselessAutomaton automaton = Caseless(patterns);
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
      std::mt19937 random(seed);
      // A few texts long enough to cross the scan's blocks of hits.
      const std::u16string text = oracle::TrickyText(random, seed <= 3 ? 700 : 60);
      ASSERT_EQ(Found(automaton, text), NaivelyFound(patterns, text)) << "seed " << seed;
    }
  }
}

// Long texts are read as several streams side by side; the occurrences
// across their joins, and the order of the reports, stay as for one, and
// so does the order of the parts' reports taken part after part.
TEST(AutomatonTest, LongTextsReadInStreamsFindTheSameInOrderOfEnd) {
  std::vector<std::u16string_view> patterns;
  for (const Row& row : kDictionary) patterns.push_back(row.phrase);
  const CaselessAutomaton automaton = Caseless(patterns);
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    std::mt19937 random(seed);
    const std::u16string text = oracle::TrickyText(random, 4000 * seed);
    const Occurrences expected = NaivelyFound(patterns, text);
    using Reported = std::vector<std::pair<std::size_t, std::size_t>>;
    Reported scanned;
    automaton.Scan(std::u16string_view(text), [&](std::size_t pattern, std::size_t begin) {
      scanned.push_back({pattern, begin});
    });
    // One list for each part, so that joining them in index order shows whether the parts follow
    // one another in the text.
    Reported parts[CaselessAutomaton::kParts];
    automaton.ScanInParts(std::u16string_view(text), [&](std::size_t part, std::size_t pattern, std::size_t begin) {
      parts[part].push_back({pattern, begin});
    });
    Reported inParts;
    for (const Reported& part : parts) inParts.insert(inParts.end(), part.begin(), part.end());
    for (const Reported* reported : {&scanned, &inParts}) {
      std::size_t lastEnd = 0;
      for (const auto& [pattern, begin] : *reported) {
        // The end is worked out from the pattern's length, so here the order is checked exactly.
        // Equal ends are allowed, as several patterns may end at one unit.
        const std::size_t end = begin + patterns[pattern].size();
        EXPECT_GE(end, lastEnd);
        lastEnd = end;
      }
      ASSERT_EQ(Occurrences(reported->begin(), reported->end()), expected)
          << "seed " << seed << ", " << text.size();
      // The set comparison above would hide an occurrence reported twice, for example on both
      // sides of a join; the count does not.
      EXPECT_EQ(reported->size(), expected.size());
    }
    // Shows that the text really reached the last part, without which the joins would go untested.
    EXPECT_FALSE(parts[CaselessAutomaton::kParts - 1].empty());
  }
}

// Packed, the parts hold the same occurrences in the same order, also
// where more patterns end at a unit than are packed at once.
TEST(AutomatonTest, PackedPartsHoldWhatThePartsReport) {
  std::vector<std::u16string_view> phrases;
  for (const Row& row : kDictionary) phrases.push_back(row.phrase);
  // Within a long run of "a", six of these patterns end at the same unit, from "a" to "aaaaaa".
  const std::vector<std::u16string_view> nested = {u"a", u"aa", u"aaa", u"aaaa", u"aaaaa", u"aaaaaa",
                                                   u"aab"};
  std::mt19937 random(5);
  struct Case {
    // A reference, so the pattern lists must outlive the cases.
    const std::vector<std::u16string_view>& patterns;
    std::u16string text;
  };
  const Case cases[] = {
      {phrases, oracle::TrickyText(random, 300)},
      {phrases, oracle::TrickyText(random, 9000)},
      {nested, u"aaaaaaaaab aab AAAAAAAB" + std::u16string(5000, u'a')},
  };
  for (const Case& c : cases) {
    const CaselessAutomaton automaton = Caseless(c.patterns);
    std::vector<std::uint32_t> expected[CaselessAutomaton::kParts];
    automaton.ScanInParts(std::u16string_view(c.text), [&](std::size_t part, std::size_t pattern, std::size_t begin) {
      // The pattern goes in the low 16 bits and the begin in the high 16: pattern 2 at 5 is
      // 0x00050002. Both must stay below 65536, which bounds how long these texts may grow.
      expected[part].push_back(static_cast<std::uint32_t>(pattern | begin << 16));
    });
    std::array<PackedOccurrences, CaselessAutomaton::kParts> packed;
    automaton.ScanInPartsPacked(std::u16string_view(c.text), packed);
    std::size_t found = 0;
    for (std::size_t part = 0; part < CaselessAutomaton::kParts; ++part) {
      EXPECT_EQ(std::vector<std::uint32_t>(packed[part].begin(), packed[part].end()),
                expected[part])
          << c.text.size() << " units, part " << part;
      found += expected[part].size();
    }
    // Keeps the comparison from passing on lists that are nearly empty.
    EXPECT_GT(found, c.text.size() / 4);
  }
}

// Read backward and exactly, the state at each unit names the phrases that
// begin there as written, longest first.
TEST(AutomatonTest, ReadBackwardNamesThePhrasesBeginningAtEachUnit) {
  std::vector<std::u16string_view> phrases;
  for (const Row& row : kDictionary) phrases.push_back(row.phrase);
  const Automaton<std::uint32_t> automaton(phrases, LetterCase::kKept, Reading::kBackward);
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    std::mt19937 random(seed);
    const std::u16string text = oracle::TrickyText(random, 200);
    auto state = automaton.kStart;
    // Runs from the last unit down to 0, the state carried along, so at `i` it has read the text
    // from its end back to `i`. The decrement inside the condition lets the unsigned index stop
    // after 0.
    for (std::size_t i = text.size(); i-- > 0;) {
      state = automaton.Next(state, text[i]);
      std::vector<std::size_t> found, expected;
      automaton.ForEachPattern(state, [&](std::size_t p) { found.push_back(p); });
      // Near the end of the text, `compare` sees only the units that are left, so a phrase that
      // would run past the end compares unequal.
      for (std::size_t p = 0; p < phrases.size(); ++p)
        if (text.compare(i, phrases[p].size(), phrases[p]) == 0) expected.push_back(p);
      std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
        return phrases[a].size() > phrases[b].size();
      });
      ASSERT_EQ(found, expected) << "seed " << seed << ", unit " << i;
    }
  }
}

// The constructor itself must throw, for an empty pattern and for one holding U+00E9, before any
// text is scanned.
TEST(AutomatonTest, RefusesPatternsItCannotMatch) {
  const std::vector<std::u16string_view> empty = {u""}, wide = {u"caf\u00E9"};
  EXPECT_THROW(Caseless(empty), std::invalid_argument);
  EXPECT_THROW(Caseless(wide), std::invalid_argument);
}

}  // namespace
}  // namespace morvane

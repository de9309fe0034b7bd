/*
 * Tests CodeFinder through what its Scan reports: a code's index in the constructor's list and the
 * place where it begins. Expected places are written by hand or follow from where a code was put;
 * on random text an Automaton over the same codes gives them.
 */
#include "coding/one_scan/code_finder.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "coding/dictionary.h"
#include "search/automaton.h"
#include "support/tricky_text.h"

namespace morvane {
namespace {

using Occurrences = std::vector<std::pair<std::size_t, std::size_t>>;  // (code, begin)

// Takes either finder, since both hand the callback the same two numbers. The order of the reports
// counts in the comparison.
template <class Finder>
Occurrences Found(const Finder& finder, std::u16string_view text) {
  Occurrences found;
  finder.Scan(text, [&](std::size_t code, std::size_t begin) { found.push_back({code, begin}); });
  return found;
}

std::vector<std::u16string_view> Codes() {
  std::vector<std::u16string_view> codes;
  for (const Row& row : kDictionary) codes.push_back(row.code);
  return codes;
}

TEST(CodeFinderTest, FindsCodesInEitherCaseAndNothingElse) {
  const std::vector<std::u16string_view> codes = {u"[15 1E]", u"[17 CA]"};
  const CodeFinder finder(codes);
  // Unit 0 is a lone bracket, so the first code begins at 1 and the second at 9, after the x. The
  // unclosed code, bank 16, the braces and the wide bracket U+FF3D give nothing.
  EXPECT_EQ(Found(finder, u"[[15 1e]x[17 Ca][17 CA[16 1E]{15 1E}[15 1E\uFF3D[15 1E]"),
            (Occurrences{{0, 1}, {1, 9}, {0, 43}}));
}

// The finder reads sixteen units at a time: a code at any offset of a text
// of any length around that, whole, cut by the text's end, or with a unit
// in it that only its low byte makes a digit, blank or bracket.
TEST(CodeFinderTest, FindsACodeAtAnyOffsetWholeAndNoLookAlike) {
  const std::vector<std::u16string_view> codes = {u"[15 1E]", u"[17 CA]"};
  const CodeFinder finder(codes);
  struct Case {
    std::u16string_view code;
    bool found;
  };
  // The low bytes look right: U+0131 ends in 31, the digit 1, U+0120 in 20, the blank, U+015D in
  // 5D, the closing bracket, and U+0141 in 41, the A.
  const Case cases[] = {{u"[17 cA]", true},         {u"[17 CA", false},
                        {u"[\u0131\u0037 CA]", false}, {u"[17\u0120CA]", false},
                        {u"[17 CA\u015D", false},    {u"[17 C\u0141]", false},
                        {u"[17 CG]", false}};
  for (const Case& c : cases)
    for (std::size_t length = c.code.size(); length <= 50; ++length)
      for (std::size_t at = 0; at + c.code.size() <= length; ++at) {
        std::u16string text(length, u'x');
        text.replace(at, c.code.size(), c.code);
        const Occurrences expected = c.found ? Occurrences{{1, at}} : Occurrences{};
        EXPECT_EQ(Found(finder, text), expected)
            << "code " << c.found << " at " << at << " of " << length;
      }
}

TEST(CodeFinderTest, AgreesWithTheAutomatonOnTheDictionary) {
  const std::vector<std::u16string_view> codes = Codes();
  const CodeFinder finder(codes);
  const Automaton<std::uint16_t> automaton(codes, LetterCase::kIgnored, Reading::kForward);
  // Each seed starts its own generator, so a failing text can be made again from the seed in the
  // message.
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    const std::u16string text = oracle::TrickyText(random, 200);
    ASSERT_EQ(Found(finder, text), Found(automaton, text)) << "seed " << seed;
  }
}

TEST(CodeFinderTest, RefusesWhatIsNotACodeAndCodesWrittenTwice) {
  for (const std::vector<std::u16string_view>& codes :
       {std::vector<std::u16string_view>{u"[15 1G]"},
        {u"[15 1E] "},
        {u"the"},
        {u"[15 1E]", u"[15 1e]"}})
    EXPECT_THROW(CodeFinder{codes}, std::invalid_argument);
}

}  // namespace
}  // namespace morvane

// InString::Find against the literal search on random texts and patterns
// over tiny alphabets of units the search confuses, every start position:
// the patterns are not the dictionary's, so every case partner and every
// kind of unit the character map treats differently gets to be the last
// pattern unit, the one compared through the map and the skips.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "search/InString.h"
#include "support/literal_passes.h"
#include "support/random_draws.h"

namespace morvane {
namespace {

using namespace std::string_view_literals;

// Families of units that map, or compare by their low byte, alike or as
// partners.  Each case draws its alphabet from one or two of them.
constexpr std::u16string_view kFamilies[] = {
    // S caron both ways, its bytes as U+008A / U+009A, its low bytes.
    u"\u0160\u0161\u008A\u009A`@aA"sv,
    // OE ligature, low bytes R and S.
    u"\u0152\u0153\u008C\u009CRrSs"sv,
    // Z caron, low bytes } and ~.
    u"\u017D\u017E\u008E\u009E]}^~"sv,
    // Y diaeresis; sharp s has the low byte of y diaeresis bit 5 aside
    // and no partner; x is the low byte of U+0178.
    u"\u0178\u00FF\u009F\u00DFxX"sv,
    // Latin-1 letters at either end of the range, and the two signs
    // inside it that have no partner.
    u"\u00C0\u00E0\u00DE\u00FE\u00D7\u00F7\u00D6\u00F6\u01C0\u01E0"sv,
    // Brackets and the units that stand in for them.
    u"[{]}\u015B\u017B\u0100"sv,
    // Blank, U+0000 and controls; hyphen and CR; LF and asterisk.
    u" \0\x01\x07\r-\n*"sv,
    // Unmapped units below U+2123 (value 0), mapped ones past U+00FF,
    // units above U+2122 (value 0 too), and their low bytes.
    u"\u0141A\u0131\u20AC\u00AC\u2122\"\u2123#\u2192\uE000\xD800"sv,
};

std::u16string Alphabet(std::mt19937& random) {
  std::u16string pool(oracle::Pick(random, kFamilies));
  if (oracle::Chance(random, 40)) pool += oracle::Pick(random, kFamilies);
  std::u16string alphabet;
  const int size = oracle::Between(random, 2, 5);
  for (int i = 0; i < size; ++i) alphabet += oracle::Pick(random, pool);
  return alphabet;
}

std::u16string Draw(std::mt19937& random, std::u16string_view alphabet, int length) {
  std::u16string text;
  for (int i = 0; i < length; ++i) text += oracle::Pick(random, alphabet);
  return text;
}

TEST(InStringDifferentialTest, FindMatchesTheLiteralSearchOverConfusableAlphabets) {
  InString search;
  std::mt19937 random(9);
  for (int round = 0; round < 20000; ++round) {
    const std::u16string alphabet = Alphabet(random);
    const std::u16string text = Draw(random, alphabet, oracle::Between(random, 0, 14));
    // Several patterns on one text, so the cached table changes between
    // calls as it does in a pass.
    for (int p = 0; p < 4; ++p) {
      const std::u16string pattern = Draw(random, alphabet, oracle::Between(random, 1, 5));
      for (std::int32_t start = 1; start <= static_cast<std::int32_t>(text.size()) + 1; ++start) {
        const std::int32_t expected = oracle::LiteralFind(start, text, pattern);
        const std::int32_t found = search.Find(start, text, pattern, 1);
        if (found != expected) {
          FAIL() << "Find(" << start << ", text, pattern) gives " << found
                 << ", the literal search " << expected << "; text " << testing::PrintToString(text)
                 << ", pattern " << testing::PrintToString(pattern);
        }
      }
    }
  }
}

}  // namespace
}  // namespace morvane

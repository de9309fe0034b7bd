// Every engine against the literal model on generated texts, fixed seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "coding/passes.h"
#include "support/literal_passes.h"
#include "support/tricky_text.h"

namespace morvane {
namespace {

// Where two long texts part, instead of both texts whole.
testing::AssertionResult SameText(const std::u16string& actual, const std::u16string& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first -
      actual.begin());
  auto around = [at](const std::u16string& s) {
    std::string shown;
    for (std::size_t i = at < 20 ? 0 : at - 20; i < std::min(s.size(), at + 20); ++i)
      shown += s[i] >= 32 && s[i] < 127 ? static_cast<char>(s[i]) : '?';
    return shown;
  };
  return testing::AssertionFailure()
         << "texts part at " << at << " of " << actual.size() << " / " << expected.size() << ": \""
         << around(actual) << "\" instead of \"" << around(expected) << "\"";
}

using Pass = std::function<std::u16string(InString&, std::u16string_view, std::size_t*)>;

struct Engine {
  const char* name;
  Pass compress, decompress;
};

const Engine kEngines[] = {
    {"row by row", CompressRowByRow, DecompressRowByRow},
    {"one scan (cmp, decmp)", cmp, decmp},
};

// Checks both passes of every engine on `text`, and the decompress pass
// on what the literal compress pass makes of it.
void ExpectEveryEngineAgrees(const std::u16string& text) {
  const std::u16string compressed = oracle::LiteralCompressPass(text);
  const std::u16string decompressed = oracle::LiteralDecompressPass(text);
  const std::u16string roundTrip = oracle::LiteralDecompressPass(compressed);
  InString search;
  for (const Engine& engine : kEngines) {
    SCOPED_TRACE(engine.name);
    ASSERT_TRUE(SameText(engine.compress(search, text, nullptr), compressed));
    ASSERT_TRUE(SameText(engine.decompress(search, text, nullptr), decompressed));
    ASSERT_TRUE(SameText(engine.decompress(search, compressed, nullptr), roundTrip));
  }
}

TEST(DifferentialTest, EnginesMatchTheLiteralModel) {
  for (std::uint32_t seed = 1; seed <= 1500; ++seed) {
    std::mt19937 random(seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    ExpectEveryEngineAgrees(oracle::TrickyText(random, 1 + static_cast<int>(seed % 40)));
  }
}

// One unit that the loose comparison confuses, put at every place of a
// text built around the rows it can stand in: the border between the
// one-scan engine's fast path and the rows it hands to the per-row engine.
TEST(DifferentialTest, OneConfusableUnitAnywhere) {
  const std::u16string texts[] = {
      u"@Thank you @It's here.\r\n@I don't know. [15 BE] while",
      u"[15 1E][17[17 77]][16 BE]x[15 3C]",
      u"   @Do you want to go?  ",
  };
  const std::u16string confusable = {u'`', u'\x07', u'\x08', u'{', u'\0', u'}', u'\u0141'};
  for (const std::u16string& text : texts)
    for (char16_t unit : confusable)
      for (std::size_t at = 0; at <= text.size(); ++at) {
        for (bool replace : {false, true}) {
          if (replace && at == text.size()) continue;
          std::u16string changed = text;
          if (replace)
            changed[at] = unit;
          else
            changed.insert(changed.begin() + static_cast<std::ptrdiff_t>(at), unit);
          SCOPED_TRACE(testing::Message() << "unit " << int(unit) << " at " << at);
          ExpectEveryEngineAgrees(changed);
        }
      }
}

// Texts long enough to be cut into many pieces, with lines of tricky text
// between dialogue lines; the denser the confusable units, the fewer clean
// places to cut and the more rows whose scan has to be followed from piece
// to piece.  The per-row engine, checked against the literal model above,
// is the reference here, the model being too slow for such texts.
TEST(DifferentialTest, LongTextsMatchTheRowByRowEngine) {
  const std::u16string lines[] = {
      u"@Do you want to go?\r\n",
      u"`Thank you for coming.\r\n",
      u"@It's me. I don't\x07t know!\r\n",
      u"{15 1E]{17[17 77]]\r\n",
      u"@(That was it.)\r\n",
      u"\x08hey man, what a day\r\n",
  };
  const int trickyPercents[] = {1, 2, 8, 16, 32, 48};
  for (std::uint32_t seed = 1; seed <= std::size(trickyPercents); ++seed) {
    std::mt19937 random(seed);
    std::u16string text;
    const int trickyPercent = trickyPercents[seed - 1];
    while (text.size() < 150000) {
      if (std::uniform_int_distribution<int>(0, 99)(random) < trickyPercent) {
        text += oracle::TrickyText(random, 8);
        text += u"\r\n";
      } else {
        text += lines[std::uniform_int_distribution<std::size_t>(0, std::size(lines) - 1)(random)];
      }
    }
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    InString search;
    std::size_t expectedCount = 0, count = 0;
    const std::u16string compressed = CompressRowByRow(search, text, &expectedCount);
    ASSERT_TRUE(SameText(cmp(search, text, &count), compressed));
    EXPECT_EQ(count, expectedCount);
    for (const std::u16string& input : {text, compressed}) {
      const std::u16string decompressed = DecompressRowByRow(search, input, &expectedCount);
      ASSERT_TRUE(SameText(decmp(search, input, &count), decompressed));
      EXPECT_EQ(count, expectedCount);
    }
  }
}

}  // namespace
}  // namespace morvane

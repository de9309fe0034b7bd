// Every engine against the literal model on generated texts, fixed seeds.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "support/engine_checker.h"
#include "support/random_table.h"
#include "support/tricky_text.h"
#include "support/uncut_text.h"

namespace morvane {
namespace {

int Between(std::mt19937& random) { return static_cast<int>(random() % 40); }

// Every engine against `reference` on `text` (see CheckEngines).
testing::AssertionResult EveryEngineAgrees(
    std::u16string_view text, const oracle::Engine& reference = oracle::LiteralModel(),
    const Table& table = Table::BuiltIn()) {
  if (const auto disagreement = oracle::CheckEngines(text, reference, table))
    return testing::AssertionFailure() << disagreement->Describe();
  return testing::AssertionSuccess();
}

// Random tables, each with texts made of its own phrases and codes: the
// rules the engines rest on must hold for any table the passes take.
TEST(DifferentialTest, EnginesMatchTheLiteralModelOnRandomTables) {
  for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
    std::mt19937 random(seed);
    const Table table = oracle::RandomTable(random, seed % 4 == 0 ? 200 : 30);
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", table:\n" << oracle::Listing(table));
    for (int k = 0; k < 4; ++k)
      EXPECT_TRUE(EveryEngineAgrees(oracle::TrickyText(random, 1 + Between(random), table),
                                    oracle::LiteralModel(), table));
  }
}

// Long texts for random tables, cut into many pieces, against the
// row-by-row engine.
TEST(DifferentialTest, LongTextsOnRandomTables) {
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    std::mt19937 random(seed);
    const Table table = oracle::RandomTable(random, 60);
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", table:\n" << oracle::Listing(table));
    std::u16string text;
    while (text.size() < 60000) {
      text += oracle::TrickyText(random, 30, table);
      if (random() % 4 == 0) text += u"\r\n";
    }
    EXPECT_TRUE(EveryEngineAgrees(text, oracle::RowByRowEngine(), table));
  }
}

TEST(DifferentialTest, EnginesMatchTheLiteralModel) {
  for (std::uint32_t seed = 1; seed <= 1500; ++seed) {
    std::mt19937 random(seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    EXPECT_TRUE(EveryEngineAgrees(oracle::TrickyText(random, 1 + static_cast<int>(seed % 40))));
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
          EXPECT_TRUE(EveryEngineAgrees(changed));
        }
      }
}

// Texts long enough to be cut into many pieces, with lines of tricky text
// between dialogue lines; the denser the confusable units, the fewer clean
// places to cut and the more rows whose scan has to be followed from piece
// to piece.  Every engine runs them, the default one on one thread, on
// several and on tiny pieces too.  The per-row engine, checked against the
// literal model above, is the reference here, the model being too slow for
// such texts.  One test for each density, so that they run side by side.
class LongTextsTest : public testing::TestWithParam<std::uint32_t> {};

TEST_P(LongTextsTest, EveryEngineMatchesTheRowByRowEngine) {
  const std::u16string lines[] = {
      u"@Do you want to go?\r\n",
      u"`Thank you for coming.\r\n",
      u"@It's me. I don't\x07t know!\r\n",
      u"{15 1E]{17[17 77]]\r\n",
      u"@(That was it.)\r\n",
      u"\x08hey man, what a day\r\n",
  };
  const int trickyPercents[] = {1, 2, 8, 16, 32, 48};
  const std::uint32_t seed = GetParam();
  const int trickyPercent = trickyPercents[seed - 1];
  std::mt19937 random(seed);
  std::u16string text;
  while (text.size() < 150000) {
    if (std::uniform_int_distribution<int>(0, 99)(random) < trickyPercent) {
      text += oracle::TrickyText(random, 8);
      text += u"\r\n";
    } else {
      text += lines[std::uniform_int_distribution<std::size_t>(0, std::size(lines) - 1)(random)];
    }
  }
  EXPECT_TRUE(EveryEngineAgrees(text, oracle::RowByRowEngine()));
}

INSTANTIATE_TEST_SUITE_P(Seeds, LongTextsTest, testing::Range<std::uint32_t>(1, 7));

// Texts without cut points, which the one-scan engine cuts only at the
// positions it proves safe: a long line of dialogue, with confusable units
// far apart (so that pieces start with clean leads) and close together
// (so that they cannot, and the cuts come near those units), code soup
// plain and bent, texts with no safe position at all, and look-alikes
// that get a row tracked through pieces cut at safe positions.  Short ones
// against the literal model, where pieces of a few units cut them almost
// everywhere; long ones against the per-row engine, where the default
// pieces do.
struct UncutText {
  const char* name;
  std::function<std::u16string(std::mt19937&, std::size_t)> make;
};

const UncutText kUncutTexts[] = {
    {"DialogueLine", [](std::mt19937& r, std::size_t n) { return oracle::DialogueLine(r, n); }},
    {"ConfusableFarApart",
     [](std::mt19937& r, std::size_t n) { return oracle::DialogueLine(r, n, 5000); }},
    {"ConfusableCloseTogether",
     [](std::mt19937& r, std::size_t n) { return oracle::DialogueLine(r, n, 300); }},
    {"CodeSoup", [](std::mt19937& r, std::size_t n) { return oracle::CodeSoup(r, n, 0); }},
    {"BentCodeSoup", [](std::mt19937& r, std::size_t n) { return oracle::CodeSoup(r, n, 2); }},
    {"StraddledLine", [](std::mt19937& r, std::size_t n) { return oracle::StraddledLine(r, n); }},
    {"FeedingCodes", [](std::mt19937& r, std::size_t n) { return oracle::FeedingCodes(r, n); }},
    {"LongRuns", [](std::mt19937& r, std::size_t n) { return oracle::LongRuns(r, n); }},
    {"TrackedAcrossSafeCuts",
     [](std::mt19937& r, std::size_t n) { return oracle::LookAlikesInDigits(r, n); }},
};

class UncutTextsTest : public testing::TestWithParam<std::size_t> {};

TEST_P(UncutTextsTest, EveryEngineMatchesTheReference) {
  const UncutText& kind = kUncutTexts[GetParam()];
  std::mt19937 random(static_cast<std::uint32_t>(GetParam()) + 1);
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(testing::Message() << "short text " << k);
    EXPECT_TRUE(EveryEngineAgrees(kind.make(random, 300)));
  }
  EXPECT_TRUE(EveryEngineAgrees(kind.make(random, 150000), oracle::RowByRowEngine()));
}

std::string UncutTextName(const testing::TestParamInfo<std::size_t>& kind) {
  return kUncutTexts[kind.param].name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, UncutTextsTest,
                         testing::Range<std::size_t>(0, std::size(kUncutTexts)), UncutTextName);

}  // namespace
}  // namespace morvane

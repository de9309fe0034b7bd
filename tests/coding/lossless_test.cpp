#include "coding/passes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "coding/dictionary.h"
#include "coding/lossless/code_lookalikes.h"
#include "coding/lossless/exact_parse.h"
#include "coding/lossless/parse_pieces.h"
#include "coding/lossless/round_trip.h"
#include "support/dialogue_text.h"
#include "support/engine_checker.h"
#include "support/engines.h"
#include "support/exact_parses.h"
#include "support/exhaustive_lossless.h"
#include "support/literal_passes.h"
#include "support/literal_windows1252.h"
#include "support/random_table.h"
#include "support/tricky_text.h"

namespace morvane {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

PassResult Lossless(InString& search, std::u16string_view text) {
  return RunPass(Pass::LosslessCompress, {}, search, text);
}

std::string Printable(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c >= u' ' && c < 0x7F ? static_cast<char>(c) : '?';
  return out;
}

// The text with the "]" of every stretch the decompress pass takes for a
// code dropped, so that it is not refused, yet keeps look-alikes.
std::u16string Accepted(InString& search, const Table& table, std::u16string text) {
  while (const std::optional<Stretch> found = FindExpandableCode(table, search, text))
    text.erase(found->end - 1, 1);
  return text;
}
std::u16string Accepted(InString& search, std::u16string text) {
  return Accepted(search, Table::BuiltIn(), std::move(text));
}

struct Compression {
  std::u16string text;
  std::u16string compressed;
};

TEST(LosslessTest, CompressesExactPhrasesOnly) {
  const Compression cases[] = {
      {u"", u""},
      // Letter case is kept: each case has its own row or none.
      {u"MAN", u"MAN"},
      {u"man", u"[17 D2]"},
      {u"Man", u"[17 B6]"},
      {u"@Do you want to go?", u"[15 1E]go?"},
      // A grave accent is not an "@".
      {u"`Do you want to ", u"`Do[15 26]"},
      // The fewest bytes, where the longest phrase first would take 5.
      {u" if you are", u"[17 DD][15 F4]"},
      // Equally short: the longer piece at the first place they differ,
      // a phrase before a single character ("se[17 77]"), and before a
      // shorter phrase ("[15 D8][15 BD]", "all" and " be").
      {u"se ca", u"[16 C2]ca"},
      {u"all be", u"[15 BF]be"},
      // Nothing inside a group, whatever the case of its digits.
      {u"[1f 21 be]", u"[1f 21 be]"},
      {u"[1f 21 be] be", u"[1f 21 be][15 BD]"},
      {u"[1c ca] ca", u"[1c ca][17 77]"},
      // Not a group: the phrase is taken.
      {u"[1 be]", u"[1[15 BD]]"},
      // The search jumps over this lookalike of "[15 1E]"; a code before
      // it would move the scan onto it.
      {u"manxxx{15 1E]", u"manxxx{15 1E]"},
      {u"manxxx{15 1E] man", u"manxxx{15 1E][16 5F]"},
      // Codes of earlier rows than the lookalike's are read back before
      // its row's scan, so they cannot move it.
      {u"Thank youxxxx{17 CA]", u"[15 7C]xxxx{17 CA]"},
      // Five blanks as "[16 3E]" would move row 720's scan onto the
      // look-alike; three as "[16 4E]" keep it off, a byte fewer than none.
      {u"     x{16 88]", u"[16 4E]  x{16 88]"},
  };
  InString search;
  for (const Compression& c : cases) {
    SCOPED_TRACE(Printable(c.text));
    const PassResult result = Lossless(search, c.text);
    ASSERT_FALSE(result.expandableCode);
    EXPECT_EQ(result.text, c.compressed);
    EXPECT_EQ(decmp(search, result.text), c.text);
  }
}

// The text as written does not come back, but a code before the lookalike
// moves the decompress pass's scan past it.
TEST(LosslessTest, FindsALosslessFormThatTheTextAsWrittenLacks) {
  const Compression cases[] = {
      {u"\r\nwhen {17 04]", u"\r\nwh[17 46]{17 04]"},
      // Two codes, neither of which does it alone.
      {u"e you ba omxxxxxxxx{15 A0]", u"e [15 6A][17 DB] omxxxxxxxx{15 A0]"},
  };
  InString search;
  for (const Compression& c : cases) {
    SCOPED_TRACE(Printable(c.text));
    ASSERT_TRUE(FindExpandableCode(search, c.text));
    const PassResult result = Lossless(search, c.text);
    ASSERT_FALSE(result.expandableCode);
    EXPECT_EQ(result.text, c.compressed);
    EXPECT_EQ(decmp(search, result.text), c.text);
  }
}

// What the comparisons with every placement of exact phrases found.
struct Placements {
  int compared = 0, refused = 0, bettered = 0, unknown = 0;
};

// `text` against every placement of its exact phrases tried with the
// literal decompress pass, the rows those of `table`: where the search
// says its answer is the fewest, it has the fewest game bytes of all that
// come back, and it refuses exactly where none does; every answer comes
// back.
void CompareWithEveryPlacement(InString& search, const Table& table, const std::u16string& text,
                               Placements& tally) {
  if (FindCodeLookalikes(table, text).empty()) return;
  const std::optional<oracle::ExhaustiveLossless> tried =
      oracle::CompressLosslesslyByTrying(text, 10, table);
  if (!tried) return;
  ++tally.compared;
  const PassResult result = RunPass(Pass::LosslessCompress, table, {}, search, text);
  if (!result.expandableCode) {
    ASSERT_EQ(oracle::LiteralDecompressPass(result.text, nullptr, table), text)
        << Printable(result.text);
  }
  if (!result.fewestKnown) {
    ++tally.unknown;
    if (!result.expandableCode) {
      EXPECT_GE(oracle::LiteralGameBytes(result.text), tried->bytes.value());
    }
    return;
  }
  ASSERT_EQ(result.expandableCode.has_value(), !tried->bytes) << Printable(tried->text);
  if (tried->bytes) {
    EXPECT_EQ(oracle::LiteralGameBytes(result.text), *tried->bytes)
        << Printable(result.text) << " where " << Printable(tried->text) << " comes back";
    if (*tried->bytes < oracle::LiteralGameBytes(text)) ++tally.bettered;
  } else {
    ++tally.refused;
  }
}

TEST(LosslessTest, FindsTheFewestBytesOfAllPlacementsThatComeBack) {
  InString search;
  Placements tally;
  for (std::uint32_t seed = 1; seed <= 1500; ++seed) {
    std::mt19937 random(seed);
    const std::u16string text = oracle::LookalikeText(random, 2 + static_cast<int>(seed % 6));
    SCOPED_TRACE(testing::Message() << "seed " << seed << ": " << Printable(text));
    CompareWithEveryPlacement(search, Table::BuiltIn(), text, tally);
  }
  // Enough of each kind to mean something, and the bound seldom reached.
  EXPECT_GE(tally.compared, 800);
  EXPECT_GE(tally.refused, 300);
  EXPECT_GE(tally.bettered, 100);
  EXPECT_LE(tally.unknown, tally.compared / 100);
}

// The same with random tables, each with short texts of its own phrases
// and look-alikes of its own codes.
TEST(LosslessTest, FindsTheFewestBytesOfAllPlacementsThatComeBackOnRandomTables) {
  InString search;
  Placements tally;
  for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
    std::mt19937 random(seed);
    const Table table = oracle::RandomTable(random, seed % 4 == 0 ? 200 : 30);
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", table:\n" << oracle::Listing(table));
    for (int k = 0; k < 4; ++k) {
      const std::u16string text =
          oracle::LookalikeText(random, 2 + static_cast<int>((seed + k) % 6), table);
      SCOPED_TRACE(Printable(text));
      CompareWithEveryPlacement(search, table, text, tally);
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GE(tally.compared, 2000);
  EXPECT_GE(tally.refused, 1500);
  EXPECT_GE(tally.bettered, 200);
  EXPECT_LE(tally.unknown, tally.compared / 50);
}

// Random tables on longer texts of their own phrases and codes, bent and
// whole, with and without what the decompress pass takes for a code:
// against the literal decompress pass and the plain exact-parse models
// (oracle::CheckLossless), in small pieces on several threads too.
TEST(LosslessTest, RoundTripIsExactOnRandomTables) {
  InString search;
  int compressed = 0, refused = 0;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    const Table table = oracle::RandomTable(random, seed % 4 == 0 ? 200 : 30);
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", table:\n" << oracle::Listing(table));
    std::u16string tricky = oracle::TrickyText(random, 1 + static_cast<int>(seed % 40), table);
    std::u16string lookalikes;
    for (int k = 0; k < 12; ++k) {
      lookalikes += oracle::LookalikeText(random, 3, table);
      if (k % 4 == 3) lookalikes += u"\r\n";
    }
    for (const std::u16string& text : {tricky, lookalikes}) {
      for (const std::u16string& kept : {text, Accepted(search, table, text)}) {
        SCOPED_TRACE(Printable(kept));
        if (const auto disagreement = oracle::CheckLossless(kept, table))
          ADD_FAILURE() << disagreement->Describe();
        const oracle::LosslessOutcome outcome = oracle::CompressLosslessly(kept, table);
        if (!outcome.text)
          ++refused;
        else if (outcome.replaced > 0)
          ++compressed;
      }
    }
    if (HasFailure()) return;
  }
  EXPECT_GE(compressed, 400);
  EXPECT_GE(refused, 400);
}

// A lookalike that the decompress pass leaves alone costs the text before
// it at most what holding back its last code or so does, where it once
// cost all compression.
TEST(LosslessTest, AFarLookalikeKeepsTheCompressionBeforeIt) {
  const std::u16string lookalike = u"xxx{17 CA]";
  InString search;
  int excerpts = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const std::u16string excerpt = oracle::DialogueText(5000, false, seed);
    const std::u16string text = excerpt + lookalike;
    if (FindExpandableCode(search, text)) continue;
    ++excerpts;
    const std::size_t alone = GameByteSize(Lossless(search, excerpt).text);
    ASSERT_LT(alone, GameByteSize(excerpt) * 3 / 5);
    const PassResult followed = Lossless(search, text);
    ASSERT_FALSE(followed.expandableCode);
    EXPECT_EQ(decmp(search, followed.text), text);
    EXPECT_LE(GameByteSize(followed.text), alone + lookalike.size() + 2);
  }
  EXPECT_GE(excerpts, 3);
}

TEST(LosslessTest, CountsTheCodesWritten) {
  InString search;
  EXPECT_EQ(Lossless(search, u"man MAN man").codes, 2u);
  EXPECT_EQ(Lossless(search, u"xyz").codes, 0u);
}

struct Refusal {
  std::u16string text;
  std::optional<Stretch> stretch;
};

TEST(LosslessTest, RefusesWhatTheDecompressPassTakesForACode) {
  const Refusal cases[] = {
      {u"[15 1E]", Stretch{0, 7}},
      {u"x[15 1e]y", Stretch{1, 8}},
      {u"{15 1E]", Stretch{0, 7}},
      {u"man x{15 1E]", Stretch{5, 12}},
      {u"\u015B15 1E]", Stretch{0, 7}},
      {u"[\x11\x15\0"
       u"1E]"s,
       Stretch{0, 7}},
      // The leftmost, though a later row's.
      {u"a [16 4E] [15 1E]", Stretch{2, 9}},
      // Jumped over by the search, so the pass leaves it.
      {u"xxxxxx{15 1E]", std::nullopt},
      // No row's code, or not "]" last.
      {u"[15 00] [14 2A] [15 1E} [15 1E)", std::nullopt},
      // Characters of bytes 0x80 to 0x9F with the low byte of a code's:
      // "\u2013" of "3", "\u2020" of a blank, "\u0161" of "a".
      {u"[15 \u20130]", Stretch{0, 7}},
      {u"x[15\u20201E]", Stretch{1, 8}},
      {u"xy [15 \u0161\u0161]", Stretch{3, 10}},
      {u"xxxxxx{15 \u20130]", std::nullopt},
  };
  InString search;
  for (const Refusal& c : cases) {
    SCOPED_TRACE(Printable(c.text));
    EXPECT_EQ(FindExpandableCode(search, c.text), c.stretch);
    const PassResult result = Lossless(search, c.text);
    EXPECT_EQ(result.expandableCode, c.stretch);
    if (c.stretch) {
      EXPECT_TRUE(result.text.empty());
    }
    // The same on the text's bytes, where it has them: a byte stands for
    // its character, and the stretch is in bytes.
    if (std::all_of(c.text.begin(), c.text.end(),
                    [](char16_t unit) { return oracle::LiteralWindows1252Byte(unit); })) {
      const std::string bytes = oracle::EncodeWindows1252(c.text);
      EXPECT_EQ(FindExpandableCode(search, bytes), c.stretch);
      const BytePassResult inBytes = RunPass(Pass::LosslessCompress, {}, search, bytes);
      EXPECT_EQ(inBytes.expandableCode, c.stretch);
      EXPECT_EQ(oracle::DecodeWindows1252(inBytes.text), result.text);
    }
  }
}

// The round trip is exact where the decompress pass finds no code, and the
// size is the fewest bytes, never above the greedy choice.  Near a
// lookalike some codes may have to be held back, but never where the
// free parse comes back itself.
void CheckLossless(InString& search, const std::u16string& text) {
  const PassResult result = Lossless(search, text);
  ASSERT_FALSE(result.expandableCode);
  ASSERT_EQ(decmp(search, result.text), text);
  const std::size_t fewest = GameByteSize(text) - oracle::MostBytesSaved(text);
  if (FindCodeLookalikes(Table::BuiltIn(), text).empty() ||
      decmp(search, oracle::CompressExactlyUnchecked(text)) == text) {
    EXPECT_EQ(GameByteSize(result.text), fewest);
  }
  EXPECT_LE(GameByteSize(result.text), GameByteSize(oracle::GreedyExactCompress(text)));
}

// Refused only when the decompress pass would change the text, and then
// at the stretch it takes, unless a lossless form was found; with the "]"
// of every such stretch dropped, not refused any more.
std::u16string WithoutExpandableCodes(InString& search, std::u16string text) {
  for (;;) {
    const std::optional<Stretch> found = FindExpandableCode(search, text);
    EXPECT_EQ(found.has_value(), decmp(search, text) != text);
    if (!found) return text;
    const PassResult result = Lossless(search, text);
    if (result.expandableCode) {
      EXPECT_EQ(result.expandableCode, found);
    } else {
      EXPECT_EQ(decmp(search, result.text), text);
    }
    text.erase(found->end - 1, 1);
  }
}

TEST(LosslessTest, RoundTripIsExactOnTrickyTexts) {
  InString search;
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    const std::u16string text = oracle::TrickyText(random, 1 + static_cast<int>(seed % 30));
    CheckLossless(search, WithoutExpandableCodes(search, text));
    if (HasFatalFailure()) return;
  }
}

TEST(LosslessTest, RoundTripIsExactOnDialogue) {
  InString search;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    const std::u16string text = oracle::DialogueText(random, 1200);
    CheckLossless(search, text);
    if (HasFatalFailure()) return;
  }
}

// No phrase, group or look-alike holds a cut unit.  A "`" could stand in a
// look-alike only for an "@", a "}" for a "]" before the last unit, which
// no code holds; U+0000 stands for a blank, U+015B for a "[", U+0141 for
// an "A".
TEST(LosslessTest, CutsOnlyBehindUnitsThatNothingHolds) {
  for (const char16_t unit : u"\r\n?-\"`~}\u00E9\u2026\u0160"sv) {
    SCOPED_TRACE(static_cast<int>(unit));
    EXPECT_TRUE(IsCutUnit(Table::BuiltIn(), unit));
  }
  for (const char16_t unit : u" a@[]{0fF\0\x11\u015B\u0141"sv) {
    SCOPED_TRACE(static_cast<int>(unit));
    EXPECT_FALSE(IsCutUnit(Table::BuiltIn(), unit));
  }
  // A byte as its character: "\u2026" and "\u0160" are cut units, while
  // "\u2020", "\u2030" and "\u0161" hold the low bytes of a blank, "0"
  // and "a".
  for (const char byte : "\r?\x85\x8A"sv) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(byte)));
    EXPECT_TRUE(IsCutUnit(Table::BuiltIn(), byte));
  }
  for (const char byte : " a[]\x86\x89\x9A"sv) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(byte)));
    EXPECT_FALSE(IsCutUnit(Table::BuiltIn(), byte));
  }
}

// A table's cut units are its own: its phrases' units, and those its
// codes' look-alikes may hold, are not, whatever the built-in rows hold.
TEST(LosslessTest, CutsBehindTheUnitsThatTheTablesRowsDoNotHold) {
  const TableRow rows[] = {{0x1601, u"no?no"}, {0x17CA, u"-- "}};
  const Table table(rows);
  for (const char16_t unit : u"\r\n`~}\u00E9"sv) {
    SCOPED_TRACE(static_cast<int>(unit));
    EXPECT_TRUE(IsCutUnit(table, unit));
  }
  // "x" and "!" lie in no phrase, nor in a code's look-alike, here.
  for (const char16_t unit : u"?-no [6{]"sv) {
    SCOPED_TRACE(static_cast<int>(unit));
    EXPECT_FALSE(IsCutUnit(table, unit));
  }
  EXPECT_TRUE(IsCutUnit(table, u'x'));
  EXPECT_TRUE(IsCutUnit(table, u'!'));
  // A piece ends behind a cut unit, never inside a phrase: "no?no" and
  // "-- " stay whole however short the pieces.
  const std::u16string text = u"no?nono?nox-- no?no!no?no";
  for (const EngineSettings& settings : {EngineSettings{.threads = 1, .pieceSize = 1},
                                         EngineSettings{.threads = 3, .pieceSize = 2}}) {
    InString search;
    EXPECT_EQ(RunPass(Pass::LosslessCompress, table, settings, search, text).text,
              u"[16 01][16 01]x[17 CA][16 01]![16 01]");
  }
}

// Dialogue with bits of tricky text inside, look-alikes of codes among
// them, in one place or several: long enough for many pieces.
std::u16string DialogueWithTrickyBits(std::uint32_t seed) {
  std::mt19937 random(seed);
  std::u16string text;
  const int bits = 1 + static_cast<int>(seed % 4);
  for (int bit = 0; bit < bits; ++bit) {
    text += oracle::DialogueText(random, 300 + seed * 37 % 1500, seed % 3 == 0);
    text += oracle::TrickyText(random, 1 + static_cast<int>(seed % 20));
  }
  if (seed % 2 == 0) text += oracle::DialogueText(random, 400);
  return text;
}

// `text` with look-alikes of codes ("{17 CA]") put in at random places
// where the decompress pass jumps over them, so that it is not refused.
std::u16string WithLookalikes(InString& search, std::mt19937& random, std::u16string text,
                              int tries) {
  std::uniform_int_distribution<std::size_t> row(0, kRowCount - 1);
  for (int k = 0; k < tries; ++k) {
    std::u16string tried = text;
    std::u16string lookalike(kDictionary[row(random)].code);
    lookalike[0] = u'{';
    tried.insert(std::uniform_int_distribution<std::size_t>(0, text.size())(random), lookalike);
    if (!FindExpandableCode(search, tried)) text = std::move(tried);
  }
  return text;
}

// The text parsed whole at once, as the mode did before it went piece by
// piece.
PassResult AtOnce(InString& search, std::u16string_view text) {
  const RoundTripCodes parse = ParseForRoundTrip(Table::BuiltIn(), search, text, text.size());
  PassResult result;
  result.expandableCode = parse.expandableCode;
  if (!parse.expandableCode) {
    result.text = WithCodes(Table::BuiltIn(), text, parse.codes);
    result.codes = parse.codes.size();
  }
  return result;
}

void ExpectSame(const PassResult& actual, const PassResult& expected) {
  EXPECT_EQ(actual.expandableCode, expected.expandableCode);
  EXPECT_EQ(actual.text, expected.text);
  EXPECT_EQ(actual.codes, expected.codes);
}

TEST(LosslessTest, PiecesAndThreadsChangeNothing) {
  const EngineSettings variants[] = {{},
                                     {.threads = 1, .pieceSize = 1},
                                     {.threads = 1, .pieceSize = 50},
                                     {.threads = 4, .pieceSize = 1},
                                     {.threads = 3, .pieceSize = 200}};
  InString search;
  for (std::uint32_t seed = 1; seed <= 120; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    const std::u16string tricky = oracle::TrickyText(random, static_cast<int>(seed));
    const std::u16string dialogue = DialogueWithTrickyBits(seed);
    const std::u16string lookalikes =
        WithLookalikes(search, random, oracle::DialogueText(random, 1500), 3);
    for (const std::u16string& text :
         {tricky, Accepted(search, tricky), dialogue, Accepted(search, dialogue), lookalikes}) {
      const PassResult expected = AtOnce(search, text);
      for (const EngineSettings& settings : variants) {
        SCOPED_TRACE(testing::Message()
                     << settings.threads << " threads, pieces of " << settings.pieceSize);
        ExpectSame(RunPass(Pass::LosslessCompress, settings, search, text), expected);
      }
    }
    if (HasFailure()) return;
  }
}

// The head, the text parsed whole up to a place past its last look-alike,
// and the free parse of the rest write the codes of the whole text parsed
// at once, wherever behind a cut unit that place is.
TEST(LosslessTest, WhereTheHeadEndsChangesNothing) {
  InString search;
  int checked = 0;
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::u16string text = oracle::TrickyText(random, 60);
    if (seed % 3 != 0) text = Accepted(search, WithLookalikes(search, random, text, 2));
    text += oracle::DialogueText(random, 600, seed % 2 == 0);
    const std::vector<CodeLookalike> lookalikes = FindCodeLookalikes(Table::BuiltIn(), text);
    ASSERT_EQ(LastCodeLookalike(Table::BuiltIn(), text),
              lookalikes.empty() ? std::nullopt : std::optional(lookalikes.back()));
    if (lookalikes.empty()) continue;
    const RoundTripCodes whole = ParseForRoundTrip(Table::BuiltIn(), search, text, text.size());
    for (std::size_t end = BehindCutUnit(Table::BuiltIn(), text, lookalikes.back().stretch.end);
         end < text.size(); end = BehindCutUnit(Table::BuiltIn(), text, end)) {
      SCOPED_TRACE(testing::Message() << "head of " << end);
      RoundTripCodes parts = ParseForRoundTrip(Table::BuiltIn(), search, text, end);
      EXPECT_EQ(parts.expandableCode, whole.expandableCode);
      if (!whole.expandableCode) {
        const std::u16string_view rest = std::u16string_view(text).substr(end);
        for (WrittenCode code : ParseExactly(Table::BuiltIn(), rest, FindByteGroups(rest))) {
          code.begin += end;
          parts.codes.push_back(code);
        }
      }
      EXPECT_EQ(parts.codes, whole.codes);
      ++checked;
    }
    if (HasFailure()) return;
  }
  EXPECT_GE(checked, 1000);
}

// What a sink is given: each stretch with the input it was made from.
template <class Unit>
class BasicRecorded final : public BasicResultSink<Unit> {
 public:
  void Append(std::basic_string_view<Unit> stretch, std::size_t inputUnits) override {
    stretches.emplace_back(stretch);
    inputs.push_back(inputUnits);
  }
  std::vector<std::basic_string<Unit>> stretches;
  std::vector<std::size_t> inputs;
};
using Recorded = BasicRecorded<char16_t>;

// Stretch by stretch, in order, the input they were made from adding up to
// the text: the sink need never hold the whole result.  A refused text
// delivers nothing.
TEST(LosslessTest, DeliversTheResultPieceByPiece) {
  InString search;
  std::mt19937 random(1);
  const std::u16string text =
      WithLookalikes(search, random, oracle::DialogueText(random, 2000), 3) +
      oracle::DialogueText(random, 20000);
  const PassResult expected = AtOnce(search, text);
  ASSERT_FALSE(expected.expandableCode);
  ASSERT_FALSE(FindCodeLookalikes(Table::BuiltIn(), text).empty());
  Recorded out;
  const PassSummary summary = RunPass(Pass::LosslessCompress, {.threads = 4}, search, text, out);
  EXPECT_FALSE(summary.expandableCode);
  EXPECT_EQ(summary.codes, expected.codes);
  EXPECT_GT(out.stretches.size(), 4u);
  std::u16string joined;
  std::size_t consumed = 0;
  for (std::size_t k = 0; k < out.stretches.size(); ++k) {
    EXPECT_GT(out.inputs[k], 0u);
    joined += out.stretches[k];
    consumed += out.inputs[k];
  }
  EXPECT_EQ(consumed, text.size());
  EXPECT_EQ(joined, expected.text);

  // A stretch without a cut unit, however long, is one piece; it comes in
  // stretches too.
  std::u16string uncut;
  for (int k = 0; uncut.size() < 300000; ++k)
    uncut += std::u16string(static_cast<std::size_t>(1000 + k % 37), k % 2 == 0 ? u' ' : u'.') +
             u"man you are";
  for (const EngineSettings& settings :
       {EngineSettings{.threads = 1}, EngineSettings{.threads = 4}}) {
    Recorded line;
    const PassSummary lineSummary = RunPass(Pass::LosslessCompress, settings, search, uncut, line);
    const PassResult lineExpected = AtOnce(search, uncut);
    EXPECT_EQ(lineSummary.codes, lineExpected.codes);
    EXPECT_GT(line.stretches.size(), 4u);
    std::u16string lineJoined;
    for (const std::u16string& stretch : line.stretches) lineJoined += stretch;
    EXPECT_EQ(lineJoined, lineExpected.text);
    // The same on the line's bytes.
    BasicRecorded<char> lineInBytes;
    EXPECT_EQ(RunPass(Pass::LosslessCompress, settings, search, oracle::EncodeWindows1252(uncut),
                      lineInBytes)
                  .codes,
              lineExpected.codes);
    EXPECT_GT(lineInBytes.stretches.size(), 4u);
    std::string bytesJoined;
    for (const std::string& stretch : lineInBytes.stretches) bytesJoined += stretch;
    EXPECT_EQ(oracle::DecodeWindows1252(bytesJoined), lineExpected.text);
  }

  Recorded refused;
  const std::u16string holdingACode = text + u"[15 1E]" + text;
  EXPECT_EQ(RunPass(Pass::LosslessCompress, {}, search, holdingACode, refused).expandableCode,
            (Stretch{text.size(), text.size() + 7}));
  EXPECT_TRUE(refused.stretches.empty());
}

}  // namespace
}  // namespace morvane

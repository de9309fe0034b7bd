#include "coding/passes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "coding/row_by_row/replace_all.h"
#include "coding/row_by_row/row_by_row.h"
#include "support/dialogue_text.h"
#include "support/literal_passes.h"
#include "support/tricky_text.h"

namespace morvane {
namespace {

struct RoundTrip {
  std::u16string text;
  std::u16string compressed;
  std::u16string decompressed;  // of `compressed`
};

const RoundTrip kRoundTrips[] = {
    {u"", u"", u""},
    {u"xyz", u"xyz", u"xyz"},
    {u"ab", u"ab", u"ab"},
    // The longest row takes its text before the shorter rows inside it.
    {u"@Do you want to go?", u"[15 1E]go?", u"@Do you want to go?"},
    {u"@Do you want to @Do you want to ", u"[15 1E][15 1E]", u"@Do you want to @Do you want to "},
    // Of overlapping occurrences only the leftmost is replaced.
    {u".....", u"[15 03]..", u"....."},
    {u"    ", u"[16 4E] ", u"    "},
    {std::u16string(15, u' '), u"[15 1D] ", std::u16string(15, u' ')},
    {std::u16string(20, u' '), u"[15 1D][16 3E] ", std::u16string(20, u' ')},
    // Letter case is ignored on the way in and not restored on the way out.
    {u"I SAID HELLO", u"I[17 CA]ID H[16 7F]O", u"I saID HellO"},
    {u"MAN", u"[17 D2]", u"man"},
    {u"Man", u"[17 D2]", u"man"},
    // A grave accent passes for "@" before a phrase's last character.
    {u"`Do you want to ", u"[15 1E]", u"@Do you want to "},
    // Rows of equal length: the one listed first wins.
    {u"sell ", u"[17 4A] ", u"sell "},
    {u"what a", u"[17 4B] a", u"what a"},
    {u"care ", u"c[17 89]", u"care "},
    // A line break interrupts a phrase.
    {u"@Do you\r\n want to ", u"[17 94][15 23]\r\n[15 2F]", u"@Do you\r\n want to "},
    // Codes that belong to no row pass both passes.
    {u"[15 00]", u"[15 00]", u"[15 00]"},
    {u"[15 FF]", u"[15 FF]", u"[15 FF]"},
    {u"[16 FF]", u"[16 FF]", u"[16 FF]"},
    {u"[17 FF]", u"[17 FF]", u"[17 FF]"},
    {u"[14 2A]", u"[14 2A]", u"[14 2A]"},
    // No phrase is matched inside a bracketed byte group, neither one the
    // text held nor a code an earlier row wrote.
    {u"while", u"[16 BE]", u"while"},
    {u"here", u"[16 CA]", u"here"},
    {u"there", u"[15 BE]e", u"there"},
    {u"[15 1E]", u"[15 1E]", u"@Do you want to "},
    {u"[17 CA]", u"[17 CA]", u" sa"},
    {u"[1F 21 BE] be", u"[1F 21 BE][15 BD]", u"[1F 21 BE] be"},
    {u"[1f 21 be]", u"[1f 21 be]", u"[1f 21 be]"},
    // Not a group: the phrase inside is taken.
    {u"[1 be]", u"[1[15 BD]]", u"[1 be]"},
};

TEST(PassesTest, CompressThenDecompress) {
  InString search;
  for (const RoundTrip& c : kRoundTrips) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(cmp(search, c.text), c.compressed);
    EXPECT_EQ(decmp(search, c.compressed), c.decompressed);
    EXPECT_EQ(oracle::LiteralCompressPass(c.text), c.compressed);
    EXPECT_EQ(oracle::LiteralDecompressPass(c.compressed), c.decompressed);
  }
}

struct Expansion {
  std::u16string text;
  std::u16string decompressed;
};

const Expansion kExpansions[] = {
    {u"x[15 1e]y", u"x@Do you want to y"},
    {u"{15 1E]", u"@Do you want to "},
    {u"[17 B6]", u"Man"},
    {u"[17 D2]", u"man"},
    {u"[15 1E", u"[15 1E"},
    // Nested forms made elsewhere are still taken apart row by row.
    {u"[16[15 BD]]", u"[16 be]"},
    {u"[16[17 77]]", u"[16 ca]"},
    {u"[17[17 77]]", u" sa"},
    // A later row found before the feeding row's turn, and again after it;
    // an earlier row behind it; a later row that feeds none, ahead of it.
    {u"[17[17 77]][17 CA]", u" sa sa"},
    {u"[17[17 77]][15 1E]", u" sa@Do you want to "},
    {u"[17 D2][17[17 77]]", u"man sa"},
};

TEST(PassesTest, Decompress) {
  InString search;
  for (const Expansion& c : kExpansions) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(decmp(search, c.text), c.decompressed);
    EXPECT_EQ(oracle::LiteralDecompressPass(c.text), c.decompressed);
  }
}

TEST(PassesTest, CountsReplacements) {
  InString search;
  std::size_t replaced = 0;
  const std::u16string compressed = cmp(search, u"[15 BE] @Do you want to go?", &replaced);
  EXPECT_EQ(compressed, u"[15 BE] [15 1E]go?");
  EXPECT_EQ(replaced, 1u);
  EXPECT_EQ(decmp(search, u"[15 1E][17[17 77]]", &replaced), u"@Do you want to  sa");
  EXPECT_EQ(replaced, 3u);
}

TEST(PassesTest, InputIsLeftAlone) {
  InString search;
  const std::u16string text = u"@Do you want to go?";
  const std::u16string copy = text;
  (void)cmp(search, text);
  (void)decmp(search, text);
  EXPECT_EQ(text, copy);
}

struct ReplaceCase {
  std::u16string text, look, replace, expected;
};

TEST(PassesTest, ReplaceAll) {
  const ReplaceCase cases[] = {
      {u"abcabc", u"B", u"XYZ", u"aXYZcaXYZc"},
      {u"aaaa", u"aa", u"b", u"bb"},
      {u"x", u"", u"y", u"x"},
      // A replacement is never matched again: this call ends.
      {u"aa", u"a", u"aa", u"aaaa"},
      {u"aabb", u"ab", u"", u"ab"},
  };
  InString search;
  for (const ReplaceCase& c : cases) {
    std::u16string text = c.text;
    Decompress(search, text, c.replace, c.look);
    EXPECT_EQ(text, c.expected);
    text = c.text;
    Compress(search, text, c.look, c.replace);
    EXPECT_EQ(text, c.expected);
  }
  std::u16string code = u"[15 BE] be";
  Compress(search, code, u" be", u"#");
  EXPECT_EQ(code, u"[15 BE]#");
}

// A scan handed over from an earlier piece of text: where it enters
// decides what it finds, as in the whole text.  "{" matches "[" only when
// the scan compares it, not when it lands on it.
TEST(PassesTest, ReplaceAllResumesAScan) {
  InString search;
  Replacer<char16_t> replacer(search);
  struct Case {
    std::size_t entry;
    std::u16string expected;
    std::size_t leftAt;
  };
  for (const Case& c : {Case{2, u"\n#", 2}, Case{1, u"\n{a", 3}}) {
    std::u16string text = u"\n{a";
    PieceScan scan{c.entry, {}};
    replacer.ReplaceAllInPiece(text, u"[a", u"#", {}, scan);
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(scan.end, c.leftAt);
    EXPECT_EQ(scan.replacedAt,
              c.expected.size() == 2 ? std::vector<std::size_t>{1} : std::vector<std::size_t>{});
  }
}

// One thread or many, pieces of one unit or of thousands: the one-scan
// engine gives the same text and count, on texts with confusable units
// (where rows run the per-row engine and may be tracked) and without.
TEST(PassesTest, EngineSettingsChangeNoResult) {
  const EngineSettings settings[] = {
      {1, 8192}, {4, 8192}, {1, 1}, {3, 1}, {2, 37}, {5, 300},
  };
  std::vector<std::u16string> texts = {oracle::DialogueText(20000, false),
                                       oracle::DialogueText(20000, true, 2)};
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    std::mt19937 random(seed);
    texts.push_back(oracle::TrickyText(random, 400));
  }
  InString search;
  for (const std::u16string& text : texts) {
    std::size_t expectedCodes = 0, expectedPhrases = 0;
    const std::u16string compressed = cmp(search, text, &expectedCodes);
    const std::u16string decompressed = decmp(search, text, &expectedPhrases);
    for (const EngineSettings& s : settings) {
      SCOPED_TRACE(testing::Message() << s.threads << " threads, pieces of " << s.pieceSize);
      const PassResult compressing = RunPass(Pass::Compress, s, search, text);
      EXPECT_EQ(compressing.text, compressed);
      EXPECT_EQ(compressing.codes, expectedCodes);
      const PassResult decompressing = RunPass(Pass::Decompress, s, search, text);
      EXPECT_EQ(decompressing.text, decompressed);
      EXPECT_EQ(decompressing.codes, expectedPhrases);
    }
  }
}

// Records what a pass delivers.
class RecordingSink final : public ResultSink {
 public:
  void Append(std::u16string_view stretch, std::size_t inputUnits) override {
    result += stretch;
    input += inputUnits;
  }
  std::u16string result;
  std::size_t input = 0;
};

// A pass that starts over delivers each stretch once: what the attempts
// before delivered is the start of the result.  In the second text the
// look-alikes of row 0's code make the pass track row 0 after the first
// piece is out; in the third, those of row 0's and row 1's codes make it
// track row 0, then every row with a loose window, in a third attempt
// (the text is too short for the row-by-row engine to take it); the
// fourth is dense enough with them that the pass ends on the row-by-row
// engine.
TEST(PassesTest, APassThatStartsOverDeliversEachStretchOnce) {
  std::u16string tracked(8192, u'x');
  for (int k = 0; k < 40; ++k) tracked += u"{15 1E]" + std::u16string(1000, u'x');
  const std::u16string gap(1000, u'x');
  std::u16string trackedTwice(8192, u'x');
  for (int k = 0; k < 20; ++k) trackedTwice += u"{15 1E]" + gap + u"{15 1A]" + gap;
  std::u16string dense(8192, u'x');
  for (int k = 0; k < 4000; ++k) dense += u"{15 1E]xx[16 BE]";
  std::mt19937 random(7);
  const std::u16string texts[] = {oracle::TrickyText(random, 400), tracked, trackedTwice, dense};
  InString search;
  for (const std::u16string& text : texts) {
    const std::u16string expected = oracle::LiteralDecompressPass(text);
    for (const unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(testing::Message() << text.size() << " units, " << threads << " threads");
      RecordingSink sink;
      RunPass(Pass::Decompress, {threads, 8192}, search, text, sink);
      EXPECT_EQ(sink.result, expected);
      EXPECT_EQ(sink.input, text.size());
    }
  }
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

// A table as large as tables get, every phrase 16 characters of many
// letters, has more automaton states than a compact automaton reaches: the
// passes still run it, as the literal model does.
TEST(PassesTest, ATableOfTheMostRowsAndLongestPhrasesRuns) {
  std::mt19937 draw(7);
  const std::u16string letters = u"abcdefghijklmnopqrstuvwxyz0123456789 .,!?'-";
  std::vector<TableRow> rows;
  for (std::size_t r = 0; r < kMostRows; ++r) {
    std::u16string phrase = u"z";  // never hexadecimal digits alone
    while (phrase.size() < kLongestPhrase) phrase += letters[draw() % letters.size()];
    rows.push_back({static_cast<std::uint16_t>((kFirstBank << 8) + r), phrase});
  }
  const Table table(rows);
  std::u16string text;
  for (std::size_t k = 0; k < 2000; ++k) {
    text += rows[draw() % rows.size()].phrase;
    // Some phrases cut short, some run into the next.
    if (k % 3 == 0) text.resize(text.size() - draw() % 8);
    if (k % 5 == 0) text += u"\r\n";
  }
  EngineSettings settings;
  settings.threads = 2;
  InString search;
  std::size_t literalCodes = 0;
  const PassResult compressed = RunPass(Pass::Compress, table, settings, search, text);
  EXPECT_EQ(compressed.text, oracle::LiteralCompressPass(text, &literalCodes, table));
  EXPECT_EQ(compressed.codes, literalCodes);
  EXPECT_GT(compressed.codes, 1000u);
  EXPECT_EQ(RunPass(Pass::Decompress, table, settings, search, compressed.text).text,
            oracle::LiteralDecompressPass(compressed.text, nullptr, table));
}

class Gathered final : public ResultSink {
 public:
  void Append(std::u16string_view stretch, std::size_t) override { text.append(stretch); }
  std::u16string text;
};

// What PassSegment tells of a segment: a look-alike of row 0's code at a
// segment's start is taken from some of the entries its scan may have and
// not from others (DESIGN.md, section 6), so the segment stands only at the
// text's start; short of the text's end, a segment ends well before what
// is known, or not at all.
TEST(PassSegmentTest, TellsWhetherASegmentStands) {
  const std::u16string lookAlike = u"{15 1E]" + std::u16string(20, u'x');
  const std::u16string lines = [] {
    std::u16string text;
    for (int k = 0; k < 2000; ++k) text += u"I SAID HELLO\r\n";
    return text;
  }();
  const struct {
    Pass pass;
    std::u16string known;
    bool textStart, textEnd;
    bool stands;
    std::size_t passed;  // SIZE_MAX: some, but fewer than all
  } cases[] = {
      {Pass::Decompress, lookAlike, true, true, true, lookAlike.size()},
      {Pass::Decompress, lookAlike, false, true, false, 0},
      {Pass::Compress, lines, true, false, true, SIZE_MAX},
      {Pass::Compress, lines.substr(0, 100), false, false, true, 0},
      {Pass::Compress, u"", false, true, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    Gathered out;
    InString search;
    const SegmentSummary summary = PassSegment(c.pass, {.threads = 2, .pieceSize = 64}, search,
                                               c.known, c.textStart, c.textEnd, out);
    EXPECT_EQ(summary.stands, c.stands);
    if (c.passed == SIZE_MAX) {
      EXPECT_GT(summary.passed, 0u);
      EXPECT_LT(summary.passed, c.known.size());
    } else {
      EXPECT_EQ(summary.passed, c.passed);
    }
    if (!summary.stands) continue;
    // What stands is what the literal model makes of the stretch passed,
    // cut behind a line break, or of the whole text.
    const std::u16string_view passed = std::u16string_view(c.known).substr(0, summary.passed);
    EXPECT_EQ(out.text, c.pass == Pass::Compress ? oracle::LiteralCompressPass(passed)
                                                 : oracle::LiteralDecompressPass(passed));
  }
}

}  // namespace
}  // namespace morvane

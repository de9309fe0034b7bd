/*
 * Checks the shape, order and codes of the built-in dictionary and sends each row alone through
 * decompression and compression. The second half turns to tables read from text: the built-in rows
 * written out must read back equal and drive the passes alike, and broken tables must be refused
 * with a line and a reason. The chain and own-code rules are also checked on random rows, against
 * a plain search of every pair.
 */
#include "coding/dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "coding/passes.h"

namespace morvane {
namespace {

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;  // lower case or anything else is not how codes are written
}

TEST(DictionaryTest, RowsAndOrder) {
  // Asserted first, since front() and back() need a row. 764 is the 254 + 255 + 255 codes that the
  // next test counts in the three banks.
  ASSERT_EQ(kDictionary.size(), 764u);
  EXPECT_EQ(kDictionary.front().phrase, u"@Do you want to ");
  EXPECT_EQ(kDictionary.front().code, u"[15 1E]");
  EXPECT_EQ(kDictionary.back().phrase, u"...");
  EXPECT_EQ(kDictionary.back().code, u"[15 03]");
  for (std::size_t i = 0; i < kDictionary.size(); ++i) {
    SCOPED_TRACE(i + 1);
    const Row& row = kDictionary[i];
    EXPECT_GE(row.phrase.size(), 3u);
    EXPECT_LE(row.phrase.size(), 16u);
    if (i > 0) {
      EXPECT_LE(row.phrase.size(), kDictionary[i - 1].phrase.size());
    }
    for (char16_t c : row.phrase) {
      EXPECT_TRUE(c >= u' ' && c <= u'z');
      EXPECT_EQ(std::u16string_view(u"[]{}\"0123456789").find(c), std::u16string_view::npos);
    }
  }
}

TEST(DictionaryTest, BanksAndIndexes) {
  std::map<int, std::set<int>> indexes;
  for (const Row& row : kDictionary) {
    // A wrong length ends the test here, before the fixed positions are read: [15 1E] has its
    // digits at 1, 2, 4 and 5.
    ASSERT_EQ(row.code.size(), 7u);
    ASSERT_EQ(row.code[0], u'[');
    ASSERT_EQ(row.code[3], u' ');
    ASSERT_EQ(row.code[6], u']');
    const int digits[] = {HexValue(row.code[1]), HexValue(row.code[2]), HexValue(row.code[4]),
                          HexValue(row.code[5])};
    for (int d : digits) ASSERT_GE(d, 0) << std::string(row.code.begin(), row.code.end());
    // insert() says false for an index its bank already holds, so no code may occur twice. [15 1E]
    // goes in as 1 * 16 + 14 = 0x1E under bank 1 * 16 + 5 = 0x15.
    EXPECT_TRUE(indexes[digits[0] * 16 + digits[1]].insert(digits[2] * 16 + digits[3]).second);
  }
  // Checked before the lookups below, since operator[] would add a missing bank. The size and the
  // two ends together rule out gaps: 0x01 to 0xFE is 254 values, 0x00 to 0xFE is 255.
  ASSERT_EQ(indexes.size(), 3u);
  EXPECT_EQ(indexes[0x15].size(), 254u);
  EXPECT_EQ(*indexes[0x15].begin(), 0x01);
  EXPECT_EQ(*indexes[0x15].rbegin(), 0xFE);
  for (int bank : {0x16, 0x17}) {
    EXPECT_EQ(indexes[bank].size(), 255u);
    EXPECT_EQ(*indexes[bank].begin(), 0x00);
    EXPECT_EQ(*indexes[bank].rbegin(), 0xFE);
  }
}

TEST(DictionaryTest, EveryCodeAloneGivesItsPhrase) {
  InString search;
  for (const Row& row : kDictionary)
    EXPECT_EQ(decmp(search, row.code), row.phrase) << std::string(row.code.begin(), row.code.end());
}

TEST(DictionaryTest, EveryPhraseAloneGivesItsCodeButMan) {
  InString search;
  for (const Row& row : kDictionary) {
    // Man is the one phrase that compression does not turn into the code of its own row, so the
    // code it gives is written out.
    const std::u16string_view expected = row.phrase == u"Man" ? u"[17 D2]" : row.code;
    EXPECT_EQ(cmp(search, row.phrase), expected)
        << std::string(row.phrase.begin(), row.phrase.end());
  }
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

// The text `table` writes reads back as the built-in rows, and loaded, its
// passes give what the built-in ones give.
TEST(TableTest, TheBuiltInRowsReadBack) {
  // A comment, an empty line and CR LF here, LF after the rows, so that the reader meets both line
  // endings and lines without a row.
  std::u16string text = u"# the built-in rows\r\n\r\n";
  for (const Row& row : Table::BuiltIn()) {
    const std::int32_t value = CodeValue(row.code);
    const char16_t digits[] = u"0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
    text += u'=';
    text += row.phrase;
    text += u'\n';
  }
  const TableReading reading = ReadTable(text);
  ASSERT_TRUE(reading.problems.empty()) << reading.problems.front().reason;
  ASSERT_TRUE(reading.table.has_value());
  EXPECT_TRUE(*reading.table == Table::BuiltIn());
  InString search;
  const std::u16string sample = u"@Do you want to go?\r\nI SAID HELLO [1F 21 BE] here";
  const EngineSettings builtIn, loaded{.table = *reading.table};
  const std::u16string compressed = RunPass(Pass::Compress, builtIn, search, sample).text;
  EXPECT_EQ(RunPass(Pass::Compress, loaded, search, sample).text, compressed);
  EXPECT_EQ(RunPass(Pass::Decompress, loaded, search, compressed).text,
            RunPass(Pass::Decompress, builtIn, search, compressed).text);
}

// Each rule a table breaks, told at its line.
TEST(TableTest, ProblemsAtTheirLines) {
  struct Case {
    std::u16string_view text;
    std::size_t line;
    std::string_view reason;  // a part of it
  };
  // The last row breaks its rule only because case is ignored: "7 c" lies in [17 CA] as "7 C".
  const Case cases[] = {
      {u"151E=abc\n151E=abd\n", 2, "given twice"},
      {u"151E=ab\n", 1, "shorter than 3"},
      {u"151E=abcdefghijklmnopq\n", 1, "longer than 16"},
      {u"151E=abc\n151F=abcd\n", 2, "lengths may not grow"},
      {u"1F1E=abc\n", 1, "outside banks 15 to 17"},
      {u"151E=a[c\n", 1, "bracket"},
      {u"151E=a}c\n", 1, "bracket"},
      {u"151E=a\u00E9c\n", 1, "outside ASCII"},
      {u"151E=a\tc\n", 1, "control character"},
      {u"# fine\n151E abc\n", 2, "not a row"},
      {u"15G1=abc\n", 1, "not a row"},
      {u"# nothing\n", 1, "no rows"},
      // " ca" completes the later [17 CA] and " 77" its own [15 77].
      {u"1500= 77\n1577= ca\n17CA=sss\n", 2, "chain"},
      // "{[15 FA]Fa]" decompresses to "{15 Fa]", the code again.
      {u"151E=abc\n15FA=15 \n", 2, "its own code"},
      {u"17CA=7 c\n", 1, "its own code"},
  };
  for (const Case& c : cases) {
    const TableReading reading = ReadTable(c.text);
    SCOPED_TRACE(std::string(c.reason));
    ASSERT_FALSE(reading.problems.empty());
    EXPECT_FALSE(reading.table.has_value());
    EXPECT_EQ(reading.problems.front().line, c.line);
    EXPECT_NE(reading.problems.front().reason.find(c.reason), std::string::npos)
        << reading.problems.front().reason;
  }
  // Blanks at the ends are the phrase's own.
  const TableReading blanks = ReadTable(u"151E= ab \r\n");
  ASSERT_TRUE(blanks.table.has_value());
  EXPECT_EQ((*blanks.table)[0].phrase, u" ab ");
  EXPECT_EQ((*blanks.table)[0].code, u"[15 1E]");
}

// The chain rule, found by looking up each code's stretches, against the
// rule as written: every phrase tried in every code, case ignored.  Phrases
// of hexadecimal digits and blanks, so that many lie inside codes.
TEST(TableTest, ChainRuleAsEveryPairWouldFindIt) {
  // Whether `phrase` lies in `code`, ASCII capitals lowered by adding 32, so that " ca" is found
  // in [17 CA].
  auto contains = [](std::u16string_view code, std::u16string_view phrase) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    return std::search(code.begin(), code.end(), phrase.begin(), phrase.end(),
                       [&](char16_t a, char16_t b) { return lower(a) == lower(b); }) != code.end();
  };
  std::mt19937 random(7);
  constexpr std::u16string_view kNibbles = u"157AC";
  int chains = 0, ownCodes = 0;
  for (int round = 0; round < 300; ++round) {
    // Codes of few digits, and phrases that are mostly stretches of them
    // (in either case), so that rows feed each other often.
    std::vector<TableRow> rows;
    // Values must differ within a table. Three banks of 5 * 5 indexes make 75, so the at most 40
    // rows can always be filled.
    std::set<std::uint16_t> used;
    const std::size_t count = 1 + random() % 40;
    while (rows.size() < count) {
      const auto nibble = [&] { return HexValue(kNibbles[random() % kNibbles.size()]); };
      const auto value =
          static_cast<std::uint16_t>((0x15 + random() % 3) << 8 | nibble() << 4 | nibble());
      if (used.insert(value).second) rows.push_back({value, {}});
    }
    // Phrases start at 5 units, all that stands between a code's brackets, and shrink to 3 at the
    // least, never growing, as a table requires.
    std::size_t length = 5;
    for (TableRow& row : rows) {
      if (length > 3 && random() % 3 == 0) --length;
      const std::u16string code = CodeOf(rows[random() % rows.size()].value);
      // Keeps the stretch off both brackets: 5 units can begin only at 1, 3 units at 1, 2 or 3,
      // and the last unit is at 5 at most.
      const std::size_t from = 1 + random() % (6 - length);
      row.phrase = code.substr(from, length);
      for (char16_t& unit : row.phrase) {
        if (random() % 4 == 0) unit = u"1Aa c"[random() % 5];
        if (unit >= u'A' && unit <= u'Z' && random() % 2 == 0)
          unit = static_cast<char16_t>(unit + 32);
      }
    }
    std::set<std::size_t> expected, inOwnCode;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (contains(CodeOf(rows[r].value), rows[r].phrase)) inOwnCode.insert(r);
      // A chain is told at its middle row: an earlier phrase lies in its code, and its own phrase
      // lies in a later code. With 1500= 77, 1577= ca and 17CA=sss that is the second row; the
      // first has nothing before it, the last nothing after.
      bool fed = false, feeds = false;
      for (std::size_t other = 0; other < rows.size(); ++other) {
        fed |= other < r && contains(CodeOf(rows[r].value), rows[other].phrase);
        feeds |= other > r && contains(CodeOf(rows[other].value), rows[r].phrase);
      }
      if (fed && feeds) expected.insert(r);
    }
    std::set<std::size_t> found, foundInOwnCode;
    // A row may be reported under both rules, hence two separate ifs; problems of other kinds are
    // passed over.
    for (const TableProblem& problem : ProblemsOf(rows)) {
      if (problem.reason.find("chain") != std::string::npos) found.insert(problem.row);
      if (problem.reason.find("its own code") != std::string::npos)
        foundInOwnCode.insert(problem.row);
    }
    EXPECT_EQ(found, expected) << "round " << round;
    EXPECT_EQ(foundInOwnCode, inOwnCode) << "round " << round;
    chains += static_cast<int>(expected.size());
    ownCodes += static_cast<int>(inOwnCode.size());
  }
  EXPECT_GT(chains, 50);  // the rows above make chains often enough to tell
  EXPECT_GT(ownCodes, 50);
}

}  // namespace
}  // namespace morvane

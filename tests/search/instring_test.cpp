/*
 * These tests pin the search's results by fixed examples: a table of texts run through both
 * InString and the literal model, then checks on the compare mode, the cached pattern and the skip
 * values. Each test keeps one InString for all its calls, so a call meets whatever table the call
 * before it left behind. That makes the order of the calls part of the last two tests.
 */
#include "search/InString.h"

#include <gtest/gtest.h>

#include <string>

#include "support/literal_passes.h"

namespace morvane {
namespace {

using namespace std::string_literals;

// One row of the table. Both start and expected count code units from 1, and an expected 0 means
// no match: from start 3 in "abcabc", "abc" is found at 4, as the match at 1 begins too early.
struct FindCase {
  const char* name;
  std::int32_t start;
  std::u16string text;
  std::u16string pattern;
  std::int32_t expected;
};

// Each row is checked against both the search and the literal model, so a
// wrong expectation cannot hide behind an agreeing implementation.
const FindCase kFindCases[] = {
    {"empty text", 1, u"", u"abc", 0},
    {"text shorter than pattern", 1, u"ab", u"abc", 0},
    {"plain", 1, u"xxabc", u"abc", 3},
    {"upper-case text", 1, u"xxABC", u"abc", 3},
    {"last letter differs in case", 1, u"xxabC", u"abc", 3},
    {"overlapping candidates", 1, u"aaaa", u"aa", 1},
    {"start skips a match", 3, u"abcabc", u"abc", 4},
    {"start past the end", 4, u"abc", u"c", 0},
    {"one unit, partner", 1, u"abC", u"c", 3},
    {"brace for bracket before the end", 1, u"{15 1E]", u"[15 1E]", 1},
    {"brace for bracket at the end", 1, u"[15 1E}", u"[15 1E]", 0},
    {"grave accent for @", 1, u"`Do you", u"@Do you", 1},
    {"loose window at the start", 1, u"{a", u"[a", 1},
    {"loose window jumped over", 1, u"x{a", u"[a", 0},
    {"E acute, any position", 1, u"\u00C9\u00E9", u"\u00E9\u00C9", 1},
    {"S caron as last unit", 1, u"x\u0160", u"x\u0161", 1},
    {"S caron before the end", 1, u"\u0160x", u"\u0161x", 0},
    {"Y diaeresis as last unit", 1, u"x\u0178", u"x\u00FF", 1},
    {"Y diaeresis before the end", 1, u"\u0178x", u"\u00FFx", 0},
    {"euro and U+0080", 1, u"a\u0080", u"a\u20AC", 1},
    {"unmapped units share value 0", 1, u"a\u0131", u"a\u0141", 1},
    {"low byte before the end", 1, u"\u0141x", u"ax", 1},
    {"trade mark matches itself", 1, u"a\u2122", u"a\u2122", 1},
    {"carriage return for hyphen", 1, u"a-b", u"a\rb", 1},
    {"hyphen for carriage return", 1, u"a\rb", u"a-b", 1},
    {"blank for U+0000", 1, u"a\0b"s, u"a b", 1},
    {"above U+2122 maps to 0", 1, u"a\u2192", u"a\u0100", 1},
    {"surrogates map to 0", 1, u"x\xD83D\xDE00", u"x\xDC3D\xD800", 1},
    {"empty pattern", 1, u"abc", u"", 0},
};

TEST(InStringTest, FindTable) {
  InString search;
  for (const FindCase& c : kFindCases) {
    // The EXPECT checks carry on after a failure, so the row's name is what tells which case
    // failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(search.Find(c.start, c.text, c.pattern, 1), c.expected);
    EXPECT_EQ(oracle::LiteralFind(c.start, c.text, c.pattern), c.expected);
  }
}

TEST(InStringTest, EveryCompareModeBehavesAsOne) {
  InString search;
  // The text has a brace where the pattern has a bracket, so a mode that compared exactly would
  // give 0 instead of 2.
  for (std::int32_t mode : {0, 1, 2, -1})
    EXPECT_EQ(search.Find(1, u"x{15 1E]", u"[15 1E]", mode), 2);
}

TEST(InStringTest, TableFollowsThePattern) {
  InString search;
  // An ASSERT, because the checks below mean nothing unless this first pattern was really searched
  // for.
  ASSERT_EQ(search.Find(1, u"xxabc", u"abc", 1), 3);
  EXPECT_EQ(search.pattern(), u"abc");
  // Same length, different pattern: the table must be rebuilt.
  EXPECT_EQ(search.Find(1, u"xxabc", u"xab", 1), 2);
  EXPECT_EQ(search.pattern(), u"xab");
  // An empty text leaves the cached pattern alone.
  EXPECT_EQ(search.Find(1, u"", u"zzz", 1), 0);
  EXPECT_EQ(search.pattern(), u"xab");
}

TEST(InStringTest, SkipTableOfACode) {
  InString search;
  search.Prepare(u"[15 1E]");
  // A skip is the distance from the unit's last place in the pattern to the pattern's end. The
  // bracket stands at index 0 of 7 units, giving 6; "1" stands at 1 and 4, and the later place
  // counts, giving 2.
  EXPECT_EQ(search.Skip(u'['), 6);
  EXPECT_EQ(search.Skip(u'1'), 2);
  EXPECT_EQ(search.Skip(u'5'), 4);
  EXPECT_EQ(search.Skip(u' '), 3);
  EXPECT_EQ(search.Skip(u'E'), 1);
  // The other case of a pattern unit has the same skip as the unit itself.
  EXPECT_EQ(search.Skip(u'e'), 1);
  EXPECT_EQ(search.Skip(u']'), 0);
  // A unit that the pattern lacks skips the full length, 7.
  EXPECT_EQ(search.Skip(u'x'), 7);
}

}  // namespace
}  // namespace morvane

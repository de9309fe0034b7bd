/*
 * Pins down the table that both passes rely on: its size and order, the units its phrases may
 * hold, and the form and numbering of its codes. The last two tests then send each row alone
 * through the decompress and the compress pass, which ties the table to the code that uses it.
 */
#include "coding/dictionary.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "coding/passes.h"

namespace morvane {
namespace {

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;  // lower case or anything else is not how codes are written
}

TEST(DictionaryTest, RowsAndOrder) {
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
    // Phrases run from longest to shortest; equal lengths may follow each other in any order.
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
    ASSERT_EQ(row.code.size(), 7u);
    ASSERT_EQ(row.code[0], u'[');
    ASSERT_EQ(row.code[3], u' ');
    ASSERT_EQ(row.code[6], u']');
    const int digits[] = {HexValue(row.code[1]), HexValue(row.code[2]), HexValue(row.code[4]),
                          HexValue(row.code[5])};
    for (int d : digits) ASSERT_GE(d, 0) << std::string(row.code.begin(), row.code.end());
    // "[15 1E]" gives bank 0x15 and index 0x1E. The insertion fails when the same pair was there
    // before, so this also proves that no code is used twice.
    EXPECT_TRUE(indexes[digits[0] * 16 + digits[1]].insert(digits[2] * 16 + digits[3]).second);
  }
  // The sizes add up to the 764 rows. As each equals the span from first to last index, 0x01 to
  // 0xFE being 254 values, no bank has a gap.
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
    // The compress pass ignores letter case, so "Man" is taken by the row of "man", whose code is
    // [17 D2].
    const std::u16string_view expected = row.phrase == u"Man" ? u"[17 D2]" : row.code;
    EXPECT_EQ(cmp(search, row.phrase), expected)
        << std::string(row.phrase.begin(), row.phrase.end());
  }
}

}  // namespace
}  // namespace morvane

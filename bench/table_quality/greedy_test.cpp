/*
 * Checks the greedy choice of dictionary phrases on short texts whose savings can be worked out by
 * hand. In these cases an occurrence replaced saves the phrase's length less two. PicksOf reduces
 * a table to phrases and savings in the order taken, so one comparison covers choice, order and
 * amount; the finished rows have an order of their own and are checked apart.
 */
#include "bench/table_quality/greedy.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace morvane::bench {
namespace {

using Picks = std::vector<std::pair<std::string, std::int64_t>>;

Picks PicksOf(const GreedyTable& table) {
  Picks picks;
  for (const GreedyPick& pick : table.picks) picks.push_back({pick.phrase, pick.saving});
  return picks;
}

TEST(GreedyTableTest, TakesWhatSavesMostOfWhatIsLeft) {
  struct Case {
    const char* what;
    std::string text;
    bool exact;
    std::size_t rows, chars;
    Picks expected;
  };
  // "abcdefg" twice saves 2 * (7 - 2) = 10, which leaves one free "cde" worth 1 * (3 - 2) = 1,
  // though the text holds three. With five characters allowed, "abcde" wins with 3 * (5 - 2) = 9.
  const Case cases[] = {
      {"a phrase that overlaps itself counts what can be replaced",
       "=========\n",
       false,
       1,
       100,
       {{"=========", 7}}},
      {"letter case ignored, the first spelling of a tie written",
       "Hello there\nhello there\n",
       false,
       1,
       100,
       {{"Hello there", 18}}},
      {"letter case kept", "Hello there\nhello there\n", true, 1, 100, {{"ello there", 16}}},
      {"taken occurrences count no more",
       "abcdefg\nabcdefg\ncde\n",
       false,
       2,
       100,
       {{"abcdefg", 10}, {"cde", 1}}},
      {"a phrase longer than the characters left is passed over",
       "abcdefg\nabcdefg\nabcde\n",
       false,
       5,
       5,
       {{"abcde", 9}}},
      {"the same without the budget",
       "abcdefg\nabcdefg\nabcde\n",
       false,
       1,
       100,
       {{"abcdefg", 10}}},
      {"characters a phrase cannot hold part phrases",
       "K\xe4se K\xe4se K\xe4se [ab] [ab]\n",
       false,
       1,
       100,
       {{"se K", 4}}},
  };
  for (const Case& c : cases) {
    const GreedyTable table = ChooseGreedyTable(c.text, c.exact, c.rows, c.chars);
    EXPECT_EQ(table.problem, "") << c.what;
    EXPECT_EQ(PicksOf(table), c.expected) << c.what;
  }
}

TEST(GreedyTableTest, RowsLongestFirstWithTheBuiltInCodes) {
  const GreedyTable table = ChooseGreedyTable(
      "abcdefg\nabcdefg\nqrs\nqrs\nqrs\nqrs\nqrs\nqrs\nqrs\nqrs\nqrs\nqrs\nqrs\n", false, 10, 100);
  // 11 * (3 - 2) beats 2 * (7 - 2), so the shorter phrase is picked first yet gets the second row
  // and code.
  EXPECT_EQ(PicksOf(table), (Picks{{"qrs", 11}, {"abcdefg", 10}}));
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[0].phrase, u"abcdefg");
  EXPECT_EQ(CodeOf(table.rows[0].value), kDictionary[0].code);
  EXPECT_EQ(table.rows[1].phrase, u"qrs");
  EXPECT_EQ(CodeOf(table.rows[1].value), kDictionary[1].code);
  EXPECT_TRUE(ProblemsOf(table.rows).empty());
}

TEST(GreedyTableTest, ATextWithoutRepeatsHasNoTable) {
  // The byte that repeats cannot stand in a phrase, and "ab" is no longer than the two characters
  // a replacement costs.
  EXPECT_NE(ChooseGreedyTable("ab\n\xe4\xe4\xe4\xe4\n", false, 10, 100).problem, "");
}

}  // namespace
}  // namespace morvane::bench

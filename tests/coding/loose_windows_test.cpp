/*
 * Checks RowsWithLooseWindows against a brute-force model built on the literal search. The model
 * slides each row's look over the text and keeps the rows with a window that the search accepts
 * though letter case alone does not explain it. Seeded texts compare the two as whole sets, for
 * both pass directions, while fixed texts pin single rows by number.
 */
#include "coding/one_scan/loose_windows.h"

#include <gtest/gtest.h>

#include <random>

#include "support/literal_passes.h"
#include "support/tricky_text.h"

namespace morvane {
namespace {

char16_t Folded(char16_t c) {
  // Only ASCII letters fold, 65 to 97 for "A"; other units must be equal as they stand.
  return c >= u'A' && c <= u'Z' ? c + 32 : c;
}

// Every window of every row that the literal search accepts but that is
// no case-insensitive match.
RowSet NaiveLooseRows(const PassRows& rows, std::u16string_view text) {
  RowSet found;
  for (std::size_t r = 0; r < kRowCount; ++r) {
    const std::u16string_view look = rows.look(r);
    // Adding on the left keeps the unsigned sizes from wrapping: a text shorter than the look has
    // no window.
    for (std::size_t b = 0; b + look.size() <= text.size(); ++b) {
      const std::u16string_view window = text.substr(b, look.size());
      bool caseEqual = true;
      for (std::size_t i = 0; i < look.size() && caseEqual; ++i)
        caseEqual = Folded(window[i]) == Folded(look[i]);
      // Window and look are equally long, so a match can only be at position 1.
      if (!caseEqual && oracle::LiteralFind(1, window, look) == 1) found.set(r);
    }
  }
  return found;
}

bool HasConfusable(const PassRows& rows, std::u16string_view text) {
  for (char16_t unit : text)
    if (rows.IsConfusable(unit)) return true;
  return false;
}

TEST(LooseWindowsTest, FindsTheRowsThatTheLiteralSearchFindsLoosely) {
  for (const PassRows* rows : {&PassRows::Compress(), &PassRows::Decompress()})
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
      std::mt19937 random(seed);
      const std::u16string text = oracle::TrickyText(random, 40);
      RowSet expected = NaiveLooseRows(*rows, text);
      // One confusable unit anywhere adds the whole fedByEarlier set, even where no loose window
      // was found.
      if (HasConfusable(*rows, text)) expected |= rows->fedByEarlier();
      ASSERT_EQ(RowsWithLooseWindows(*rows, text), expected) << "seed " << seed;
    }
}

TEST(LooseWindowsTest, NamesTheRowsAConfusableUnitReaches) {
  const PassRows& compress = PassRows::Compress();
  EXPECT_TRUE(RowsWithLooseWindows(compress, u"@Thank you, I don't.\r\n[15 1E]").none());
  // Row 10 is "@Thank you ", blank included.
  EXPECT_FALSE(RowsWithLooseWindows(compress, u"`Thank you").test(10));
  // The text above has 10 units, one short of the row's 11; the last blank completes the window.
  EXPECT_TRUE(RowsWithLooseWindows(compress, u"`Thank you ").test(10));
  EXPECT_TRUE(RowsWithLooseWindows(compress, u"{15 1E]").none());  // "{" is no phrase unit's
  const PassRows& decompress = PassRows::Decompress();
  const RowSet braced = RowsWithLooseWindows(decompress, u"{15 1E]");
  EXPECT_TRUE(braced.test(0));
  EXPECT_TRUE(braced.test(651));  // "[17 CA]", which " ca" can complete
  // With the two rows tested above, this count rules out every other row.
  EXPECT_EQ(braced.count(), 2u);
}

}  // namespace
}  // namespace morvane

#include "cli/commands/line_diff.h"

#include <gtest/gtest.h>

#include <string>

namespace morvane::cli {
namespace {

TEST(LineDiffTest, PlacesCoverWholeWordsAndAlignAroundLengthChanges) {
  const struct {
    std::u16string line, back;
    std::vector<ChangedStretch> places;
  } cases[] = {
      {u"same", u"same", {}},
      {u"MaN and", u"man and", {{0, 3, 0, 3}}},
      {u"I SAID HELLO", u"I saID HellO", {{2, 6, 2, 6}, {7, 12, 7, 12}}},
      {u"`do it", u"@Do it", {{0, 3, 0, 3}}},
      // A code-like stretch comes back longer or shorter; what follows it
      // is aligned again.
      {u"x [15 1e] y", u"x @Do you want to  y", {{2, 9, 2, 18}}},
      {u"a {15 1E] and [16 be] b",
       u"a @Do you want to  and while b",
       {{2, 9, 2, 18}, {14, 21, 23, 28}}},
      {u"[17 D2][17 D2]", u"manman", {{0, 14, 0, 6}}},
  };
  for (const auto& c : cases) EXPECT_EQ(DiffLine(c.line, c.back), c.places);
}

// Beyond the bound of the alignment, the stretch between the common start
// and end is one place.
TEST(LineDiffTest, AVeryDifferentLineIsOnePlace) {
  std::u16string line, back;
  for (int k = 0; k < 3000; ++k) {
    line += u"[15 1e] ";
    back += u"@Do you want to  ";
  }
  // The blank at the end of both is common to them.
  EXPECT_EQ(DiffLine(u"<" + line + u">", u"<" + back + u">"),
            (std::vector<ChangedStretch>{{1, line.size(), 1, back.size()}}));
}

}  // namespace
}  // namespace morvane::cli

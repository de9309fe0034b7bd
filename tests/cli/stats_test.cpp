#include "cli/commands/stats.h"

#include <gtest/gtest.h>

#include <string>

#include "text/line_breaks.h"

namespace morvane::cli {
namespace {

// Long enough to be counted in stretches on several threads, its codes
// on both sides of every line break where a stretch may be cut.
TEST(StatsTest, ALongTextCountsAlikeOnAnyNumberOfThreads) {
  constexpr std::size_t kLines = 40000;
  std::u16string text;
  for (std::size_t line = 0; line < kLines; ++line) text += u"[15 BE] ab [1C 02 01]\n";
  const text::LineEndings endings = text::LineEndings::Unify(text);
  // A line: 21 characters and its LF, of which the groups write 5 bytes
  // for their 17 units.
  const TextFigures expected{22 * kLines, 10 * kLines};
  for (const unsigned threads : {1u, 2u, 7u, 0u}) {
    const TextFigures figures = Measure(text, endings, threads);
    EXPECT_EQ(figures.characters, expected.characters) << threads;
    EXPECT_EQ(figures.gameBytes, expected.gameBytes) << threads;
  }
}

}  // namespace
}  // namespace morvane::cli

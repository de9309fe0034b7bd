/*
 * Checks that Unify turns a lone CR or LF into CR LF and remembers what stood at each break, and
 * that Restore puts the remembered endings back in order, on the unified text or on a changed one
 * with as many breaks.
 */
#include "text/line_breaks.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace morvane::text {
namespace {

std::u16string Restored(const LineEndings& endings, std::u16string_view text) {
  std::u16string out;
  endings.Restore(text, [&](std::u16string_view piece) { out += piece; });
  return out;
}

TEST(LineBreaksTest, UnifiesEveryEndingAndRestoresIt) {
  struct Case {
    std::u16string file;
    std::u16string unified;
    std::size_t singleUnitBreaks;
  };
  const Case cases[] = {
      {u"", u"", 0},
      {u"no break", u"no break", 0},
      {u"a\r\nb\r\n", u"a\r\nb\r\n", 0},
      {u"a\nb\n", u"a\r\nb\r\n", 2},
      {u"a\rb", u"a\r\nb", 1},
      {u"\na\r\nb\rc\n\nd", u"\r\na\r\nb\r\nc\r\n\r\nd", 4},
      {u"\r\r\n\n\r", u"\r\n\r\n\r\n\r\n", 3},  // CR, CR LF, LF, CR
      {u"\n\r", u"\r\n\r\n", 2},                // LF then CR, not a CR LF
  };
  for (const Case& c : cases) {
    // Unify rewrites its argument in place, so it gets a copy and c.file stays for the comparison.
    std::u16string text = c.file;
    const LineEndings endings = LineEndings::Unify(text);
    EXPECT_EQ(text, c.unified);
    EXPECT_EQ(endings.singleUnitBreaks(), c.singleUnitBreaks);
    EXPECT_EQ(Restored(endings, text), c.file);
  }
}

TEST(LineBreaksTest, RestoresTheKthEndingAtTheKthBreakOfAChangedText) {
  std::u16string text = u"while\nhere\r\nthere\rend";
  const LineEndings endings = LineEndings::Unify(text);
  // The endings remembered are LF, CR LF, CR. They are matched by number, not by the words around
  // them, so the third break becomes a lone CR.
  EXPECT_EQ(Restored(endings, u"[16 BE]\r\n[16 CA]\r\n[15 BE]e\r\nend"),
            u"[16 BE]\n[16 CA]\r\n[15 BE]e\rend");
}

TEST(LineBreaksTest, RefusesATextThatLostBreaks) {
  std::u16string text = u"a\nb";
  const LineEndings endings = LineEndings::Unify(text);
  // One ending was remembered, but this text has no break to put it at.
  EXPECT_THROW(Restored(endings, u"ab"), std::logic_error);
}

}  // namespace
}  // namespace morvane::text

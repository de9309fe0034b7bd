#include "text/text_position.h"

#include <gtest/gtest.h>

#include "support/utf8_text.h"

namespace morvane::text {
namespace {

TEST(TextPositionTest, EveryKindOfLineBreakEndsALine) {
  // "x" marks the spot in each text.
  struct Case {
    std::string_view text;
    LineColumn expected;
  };
  const Case cases[] = {
      {"x", {1, 1}},         {"ab x", {1, 4}},      {"a\nb\nx", {3, 1}},
      {"a\r\nbc x", {2, 4}}, {"a\rb\r\rx", {4, 1}}, {"a\r\n\nb\rx", {4, 1}},
  };
  for (const Case& c : cases) {
    const std::size_t at = c.text.find('x');
    EXPECT_EQ(oracle::LineColumnInUtf8(c.text, at), c.expected) << c.text;
    const std::u16string wide(c.text.begin(), c.text.end());
    EXPECT_EQ(LineColumnInUtf16(wide, at), c.expected) << c.text;
  }
}

TEST(TextPositionTest, ColumnsCountCharacters) {
  // "é€" is five bytes, and 😀 two code units, but each is one column.
  EXPECT_EQ(oracle::LineColumnInUtf8("a\n\xC3\xA9\xE2\x82\xAC!", 7), (LineColumn{2, 3}));
  EXPECT_EQ(LineColumnInUtf16(u"\U0001F600\U0001F600!", 4), (LineColumn{1, 3}));
}

}  // namespace
}  // namespace morvane::text

#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "support/utf8_text.h"

namespace morvane::text {
namespace {

TEST(Utf8Test, FindsTheFirstInvalidSequenceAndItsBytes) {
  struct Case {
    std::string bytes;
    std::size_t offset;
    std::string shown;
  };
  const Case cases[] = {
      {"caf\xE9 au lait", 3, "\xE9"},                     // a Latin-1 letter
      {"ab\xE2\x82", 2, "\xE2\x82"},                      // cut off at the end
      {"\xC3\x28", 0, "\xC3"},                            // lead without its trail
      {"ok\x80\x80\x80\x80\x80", 2, "\x80\x80\x80\x80"},  // stray, capped at 4
      {"\xC0\xAF", 0, "\xC0\xAF"},                        // overlong "/"
      {"x\xED\xA0\x80", 1, "\xED\xA0\x80"},               // a surrogate
      {"\xF4\x90\x80\x80", 0, "\xF4\x90\x80\x80"},        // past U+10FFFF
      {"\xC3\xA9\xFF", 2, "\xFF"},                        // after a valid "é"
  };
  for (const Case& c : cases) {
    const auto error = FindInvalidUtf8(c.bytes);
    ASSERT_TRUE(error.has_value()) << c.bytes;
    EXPECT_EQ(error->offset, c.offset) << c.bytes;
    EXPECT_EQ(error->bytes, c.shown) << c.bytes;
  }
}

TEST(Utf8Test, ValidTextRoundTrips) {
  const std::string bytes = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\r\n";  // a é € 😀 CR LF
  EXPECT_FALSE(FindInvalidUtf8(bytes).has_value());
  const std::u16string text = oracle::DecodeUtf8(bytes);
  EXPECT_EQ(text, u"a\u00E9\u20AC\U0001F600\r\n");
  std::string encoded = "prefix:";
  AppendUtf8(text, encoded);
  EXPECT_EQ(encoded, "prefix:" + bytes);
}

}  // namespace
}  // namespace morvane::text

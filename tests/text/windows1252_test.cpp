/*
 * Checks the conversion in both directions over all 256 bytes, and that characters without a byte
 * are refused and found at their index.
 */
#include "text/windows1252.h"

#include <gtest/gtest.h>

#include <string>

namespace morvane::text {
namespace {

TEST(Windows1252Test, EveryByteRoundTrips) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  const std::u16string decoded = DecodeWindows1252(all);
  ASSERT_EQ(decoded.size(), 256u);
  EXPECT_EQ(decoded[0x80], u'\u20AC');
  EXPECT_EQ(decoded[0x8A], u'\u0160');
  EXPECT_EQ(decoded[0x99], u'\u2122');
  // The unassigned bytes decode to the control of the same value, so one number serves as index
  // and expectation.
  for (char16_t unassigned : {u'\x81', u'\x8D', u'\x8F', u'\x90', u'\x9D'})
    EXPECT_EQ(decoded[unassigned], unassigned);
  EXPECT_FALSE(FindNonWindows1252(decoded).has_value());
  EXPECT_EQ(EncodeWindows1252(decoded), all);
}

TEST(Windows1252Test, CharactersWithoutAByte) {
  for (char16_t unit : {u'\u0080', u'\u0082', u'\u009F', u'\u0100', u'\u2192', u'\xD83D'}) {
    EXPECT_FALSE(IsWindows1252(unit)) << static_cast<int>(unit);
    EXPECT_EQ(FindNonWindows1252(std::u16string(u"ab") + unit), 2u);
  }
}

}  // namespace
}  // namespace morvane::text

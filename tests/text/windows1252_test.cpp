/*
 * Checks the conversions between Windows-1252 bytes and UTF-16 units in both directions over all
 * 256 bytes, then units that have no byte.
 */
#include "text/windows1252.h"

#include <gtest/gtest.h>

#include <string>

#include "support/literal_windows1252.h"

namespace morvane::text {
namespace {

// Every byte has a character, the one the literal model's own table gives,
// and that character has the byte.
TEST(Windows1252Test, EveryByteRoundTrips) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  const std::u16string decoded = oracle::DecodeWindows1252(all);
  // The counter is an int because an unsigned char never reaches 256 and the loop would not end.
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<unsigned char>(value);
    EXPECT_EQ(Windows1252ToUnit(byte), decoded[byte]) << value;
    EXPECT_EQ(UnitToWindows1252(decoded[byte]), byte) << value;
  }
  // These values are written out here, so a mistake shared by both tables would still show.
  EXPECT_EQ(Windows1252ToUnit(0x80), u'\u20AC');
  EXPECT_EQ(Windows1252ToUnit(0x8A), u'\u0160');
  EXPECT_EQ(Windows1252ToUnit(0x99), u'\u2122');
  for (char16_t unassigned : {u'\x81', u'\x8D', u'\x8F', u'\x90', u'\x9D'})
    EXPECT_EQ(Windows1252ToUnit(static_cast<unsigned char>(unassigned)), unassigned);
  EXPECT_FALSE(FindNonWindows1252(decoded).has_value());
}

TEST(Windows1252Test, CharactersWithoutAByte) {
  // U+0080 has no byte although 0x80 is one: that byte stands for U+20AC.
  for (char16_t unit : {u'\u0080', u'\u0082', u'\u009F', u'\u0100', u'\u2192', u'\xD83D'}) {
    EXPECT_FALSE(IsWindows1252(unit)) << static_cast<int>(unit);
    // Two units that do have a byte come first, so the index found must be 2, not 0.
    EXPECT_EQ(FindNonWindows1252(std::u16string(u"ab") + unit), 2u);
  }
}

}  // namespace
}  // namespace morvane::text

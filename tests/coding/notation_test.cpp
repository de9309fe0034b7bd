#include "coding/notation.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace morvane {
namespace {

struct GroupCase {
  std::u16string text;
  std::vector<Stretch> groups;
  std::size_t gameBytes;
};

TEST(ByteGroupsTest, Table) {
  const GroupCase cases[] = {
      {u"", {}, 0},
      {u"plain", {}, 5},
      {u"[15 BE]", {{0, 7}}, 2},
      {u"a[1C 02 01]b", {{1, 11}}, 5},
      {u"[1f 21 be]", {{0, 10}}, 3},
      {u"[15]", {{0, 4}}, 1},
      {u"[[15 BE]]", {{1, 8}}, 4},
      {u"[15 BE][16 00]", {{0, 7}, {7, 14}}, 4},
      // Not groups: odd digits, missing bracket, stray blank, brace, non-hex.
      {u"[1 BE]", {}, 6},
      {u"[15 BE", {}, 6},
      {u"[15  BE]", {}, 8},
      {u"[15 BE ]", {}, 8},
      {u"{15 BE]", {}, 7},
      {u"[15 BG]", {}, 7},
      {u"[]", {}, 2},
      {u"[15 B[16 00]", {{5, 12}}, 7},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(FindByteGroups(c.text), c.groups);
    EXPECT_EQ(GameByteSize(c.text), c.gameBytes);
  }
}

// Groups wherever they fall among longer text, beside units that share a
// byte with "[" (U+015B, U+5B5B).
TEST(ByteGroupsTest, FoundAtEveryOffsetBesideLookalikeUnits) {
  for (std::size_t at = 0; at < 12; ++at) {
    const std::u16string text = std::u16string(at, u'\u015B') + u"[15 BE]" +
                                std::u16string(9, u'\u5B5B') + u"[16 00]" +
                                std::u16string(at, u'\u5B00');
    SCOPED_TRACE(at);
    EXPECT_EQ(FindByteGroups(text), (std::vector<Stretch>{{at, at + 7}, {at + 16, at + 23}}));
  }
}

// A code is a group of exactly two bytes; its value reads them in either
// case, and every group CodeValue accepts is one FindByteGroups finds.
TEST(ByteGroupsTest, CodeValue) {
  const std::pair<std::u16string, std::int32_t> cases[] = {
      {u"[15 1E]", 0x151E}, {u"[17 ca]", 0x17CA}, {u"[00 00]", 0},       {u"[15 1G]", -1},
      {u"[15 1E] ", -1},    {u"{15 1E]", -1},     {u"[15-1E]", -1},      {u"[15 1E}", -1},
      {u"[1C 02 01]", -1},  {u"[15]", -1},        {u"[15 \u0661E]", -1},
  };
  for (const auto& [code, value] : cases) {
    SCOPED_TRACE(std::string(code.begin(), code.end()));
    EXPECT_EQ(CodeValue(code), value);
    if (value >= 0) {
      EXPECT_EQ(FindByteGroups(code), (std::vector<Stretch>{{0, kCodeLength}}));
    }
  }
}

}  // namespace
}  // namespace morvane

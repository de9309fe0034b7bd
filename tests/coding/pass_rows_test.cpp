#include "coding/one_scan/pass_rows.h"

#include <gtest/gtest.h>

#include <string>

namespace morvane {
namespace {

TEST(PassRowsTest, OnlyDecompressingCanCompleteALaterRow) {
  EXPECT_TRUE(PassRows::Compress().feedsLater().none());
  EXPECT_TRUE(PassRows::Compress().fedByEarlier().none());
  // Row 582 puts in " ca", which completes row 651's "[17 CA]".
  const PassRows& decompress = PassRows::Decompress();
  EXPECT_EQ(decompress.feedsLater().count(), 1u);
  EXPECT_TRUE(decompress.feedsLater().test(582));
  EXPECT_EQ(decompress.fedByEarlier().count(), 1u);
  EXPECT_TRUE(decompress.fedByEarlier().test(651));
}

TEST(PassRowsTest, SortsUnitsByWhatTheSearchCanMakeOfThem) {
  struct Case {
    char16_t unit;
    bool compressConfusable, compressCut, decompressConfusable, decompressCut;
  };
  const Case cases[] = {
      {u'a', false, false, false, false},  {u'A', false, false, false, false},
      {u'`', true, false, false, true},    {u'@', false, false, false, true},
      {u'\x07', true, false, false, true}, {u'{', false, true, true, false},
      {u'[', false, false, false, false},  {u'1', false, false, false, false},
      {u'\0', true, false, true, false},   {u'\u0141', true, false, true, false},
      {u'\r', false, true, false, true},   {u'\n', false, true, false, true},
      {u'?', false, true, false, true},    {u'z', false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "unit " << int(c.unit));
    EXPECT_EQ(PassRows::Compress().IsConfusable(c.unit), c.compressConfusable);
    EXPECT_EQ(PassRows::Compress().IsCutPoint(c.unit), c.compressCut);
    EXPECT_EQ(PassRows::Decompress().IsConfusable(c.unit), c.decompressConfusable);
    EXPECT_EQ(PassRows::Decompress().IsCutPoint(c.unit), c.decompressCut);
  }
}

// A text holds a confusable unit exactly when one of its units is one,
// wherever it stands among plain ones: every unit, at every place of the
// sixteen units looked at together and in the tail after them, among
// letters alone and among line ends and units outside ASCII that are let
// through or looked up beside it.
TEST(PassRowsTest, HoldsConfusableNamesTextsWithAConfusableUnit) {
  for (const PassRows* rows : {&PassRows::Compress(), &PassRows::Decompress()}) {
    for (const std::u16string_view filler :
         {std::u16string_view(u"eeeeeeeeeeeeeeeeeeeeeeee"),
          std::u16string_view(u"e\r\n\u00E9\u2026 Caf\u00E9!\r\nok\n\u00E9\u00E9\tb\n")}) {
      for (std::size_t unit = 0; unit <= 0xFFFF; ++unit) {
        const auto u = static_cast<char16_t>(unit);
        for (const std::size_t at : {std::size_t{0}, std::size_t{5}, std::size_t{13}, std::size_t{19}}) {
          std::u16string text(filler.substr(0, 20));
          text[at] = u;
          ASSERT_EQ(rows->HoldsConfusable(text), rows->IsConfusable(u))
              << "unit " << unit << " at " << at << (rows->guardsGroups() ? ", compress" : "");
        }
      }
    }
    EXPECT_FALSE(rows->HoldsConfusable(u"Plain text, 100% of it: (A-Z) [x] ~#$&*+/;<=>?^_|\r\n"));
    // The same of Windows-1252 bytes, among tabs, line ends and accented
    // letters that are let through.
    for (const std::string_view filler :
         {std::string_view("eeeeeeeeeeeeeeeeeeeeeeee"),
          std::string_view("e\r\n\xE9\t Caf\xE9!\r\nok\n\xE9\xFC\tab\n\xDF")}) {
      for (std::size_t byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<char>(byte);
        for (const std::size_t at :
             {std::size_t{0}, std::size_t{5}, std::size_t{13}, std::size_t{19}}) {
          std::string text(filler.substr(0, 20));
          text[at] = b;
          ASSERT_EQ(rows->HoldsConfusable(std::string_view(text)), rows->IsConfusable(b))
              << "byte " << byte << " at " << at << (rows->guardsGroups() ? ", compress" : "");
        }
      }
    }
  }
}

}  // namespace
}  // namespace morvane

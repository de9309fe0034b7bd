#include "cli/commands/pass_text.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/script_text/file_text.h"

namespace morvane::cli {
namespace {

// The limit is the lossless pass's bound on positions; a lower one stands
// for it here, so the text need not be 2 GB.
TEST(PassTest, LosslessRefusesATextPastItsLimitAndNamesWhereItIsReached) {
  const std::u16string text = u"while\r\nhere";  // 11 code units
  std::size_t codes = 0;
  EXPECT_EQ(PassText(Pass::LosslessCompress, text, codes, {}, text.size()), u"[16 BE]\r\n[16 CA]");
  EXPECT_EQ(codes, 2u);
  for (const auto& [limit, line, column] :
       {std::tuple{10u, 2u, 4u}, std::tuple{8u, 2u, 2u}, std::tuple{3u, 1u, 4u}}) {
    try {
      PassText(Pass::LosslessCompress, text, codes, {}, limit);
      ADD_FAILURE() << "not refused under a limit of " << limit;
    } catch (const RefusedText& refused) {
      EXPECT_EQ(refused.where, (text::LineColumn{line, column})) << limit;
      EXPECT_EQ(std::string(refused.what()),
                "the text is too long for --lossless, which takes at most " +
                    std::to_string(limit) + " characters (a line break counting two)");
    }
  }
  // The other passes have no such limit.
  EXPECT_EQ(PassText(Pass::Compress, text, codes, {}, 3), u"[16 BE]\r\n[16 CA]");
}

}  // namespace
}  // namespace morvane::cli

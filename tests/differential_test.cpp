// The passes against the literal model on generated texts, fixed seeds.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "coding/passes.h"
#include "oracle/literal_passes.h"
#include "oracle/tricky_text.h"

namespace morvane {
namespace {

TEST(DifferentialTest, PassesMatchTheLiteralModel) {
  // One searcher serves every seed and both passes, so anything a call wrongly left behind in it
  // could show in a later one.
  InString search;
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    std::mt19937 random(seed);
    const std::u16string text = oracle::TrickyText(random, 1 + static_cast<int>(seed % 40));
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const std::u16string compressed = cmp(search, text);
    ASSERT_EQ(compressed, oracle::LiteralCompressPass(text));
    ASSERT_EQ(decmp(search, text), oracle::LiteralDecompressPass(text));
    // The raw text above may hold few codes; this input holds those the compress pass has just
    // written.
    ASSERT_EQ(decmp(search, compressed), oracle::LiteralDecompressPass(compressed));
  }
}

}  // namespace
}  // namespace morvane

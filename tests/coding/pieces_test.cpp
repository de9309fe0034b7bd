#include "coding/one_scan/pieces.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/dialogue_text.h"
#include "support/literal_groups.h"
#include "support/literal_passes.h"
#include "support/uncut_text.h"

namespace morvane {
namespace {

// The conditions under which pieces.h says a text may be cut at a position
// that is no cut point, checked from their statement: every window of
// every row put to the literal search.
class SafetyCheck {
 public:
  SafetyCheck(const PassRows& rows, std::u16string_view text)
      : rows_(rows), text_(text), inGroup_(oracle::InByteGroup(text)) {
    for (std::size_t r = 0; r < kRowCount; ++r) longest_ = std::max(longest_, rows.look(r).size());
  }

  testing::AssertionResult SafeAt(std::size_t p) const {
    for (std::size_t r = 0; r < kRowCount; ++r) {
      const std::size_t length = rows_.look(r).size();
      // No window that the search takes (a case-insensitive match or a
      // loose window) holds both p - 1 and p.
      for (std::size_t b = p - std::min(p, length - 1); b < p; ++b)
        if (Passes(r, b)) return Failure(p) << "row " << r << " straddles it from " << b;
      // Nor, for a row whose put completes later rows, does one come less
      // than the longest look from p.
      if (!rows_.feedsLater().test(r)) continue;
      for (std::size_t b = p - std::min(p, longest_ + length - 2); b < p + longest_; ++b)
        if (Passes(r, b)) return Failure(p) << "row " << r << ", which feeds later rows, at " << b;
    }
    // A group's only "]" is its last unit.
    if (rows_.guardsGroups() && inGroup_[p - 1] && inGroup_[p] && text_[p - 1] != u']')
      return Failure(p) << "a group holds both units around it";
    return testing::AssertionSuccess();
  }

 private:
  bool Passes(std::size_t row, std::size_t begin) const {
    const std::u16string_view look = rows_.look(row);
    return begin + look.size() <= text_.size() &&
           oracle::LiteralFind(1, text_.substr(begin, look.size()), look) == 1;
  }

  testing::AssertionResult Failure(std::size_t p) const {
    return testing::AssertionFailure() << "unsafe cut at " << p << ": ";
  }

  const PassRows& rows_;
  std::u16string_view text_;
  std::vector<bool> inGroup_;
  std::size_t longest_ = 0;
};

// Where the pieces of `text` end, checked to cover it in order.
std::vector<std::size_t> CutEnds(const PassRows& rows, std::u16string_view text,
                                 std::size_t pieceSize, unsigned threads) {
  std::vector<std::size_t> ends;
  std::size_t at = 0;
  for (const std::u16string_view piece : CutIntoPieces(rows, text, pieceSize, threads)) {
    EXPECT_EQ(piece.data(), text.data() + at);
    EXPECT_FALSE(piece.empty());
    at += piece.size();
    ends.push_back(at);
  }
  EXPECT_EQ(at, text.size());
  return ends;
}

const PassRows* const kPasses[] = {&PassRows::Compress(), &PassRows::Decompress()};
// One thread cuts a text from its start; more cut stretches of it side by
// side, each from a position that is no piece's end.
constexpr unsigned kCuttingThreads[] = {1, 4};

bool HasCutPoint(const PassRows& rows, std::u16string_view text) {
  for (const char16_t unit : text)
    if (rows.IsCutPoint(unit)) return true;
  return false;
}

TEST(PiecesTest, CutsLongTextsWithoutCutPointsOnlyWhereSafe) {
  struct Case {
    const char* name;
    std::u16string text;
    const PassRows& uncut;  // the pass with no cut point in it
  };
  std::mt19937 random(7);
  const PassRows& compress = PassRows::Compress();
  const PassRows& decompress = PassRows::Decompress();
  const Case cases[] = {
      {"dialogue line", oracle::DialogueLine(random, 60000), compress},
      {"dialogue line, confusable units far apart", oracle::DialogueLine(random, 60000, 3000),
       compress},
      {"dialogue line, confusable units close together", oracle::DialogueLine(random, 60000, 200),
       compress},
      {"code soup", oracle::CodeSoup(random, 60000, 0), decompress},
      {"bent code soup", oracle::CodeSoup(random, 60000, 3), decompress},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(HasCutPoint(c.uncut, c.text)) << c.name;
    for (const PassRows* rows : kPasses) {
      SCOPED_TRACE(testing::Message()
                   << c.name << (rows->guardsGroups() ? ", compress" : ", decompress"));
      const SafetyCheck check(*rows, c.text);
      for (const auto& [pieceSize, threads] :
           {std::pair<std::size_t, unsigned>{256, 1}, {256, 4}, {8192, 1}}) {
        SCOPED_TRACE(testing::Message() << threads << " threads, pieces of " << pieceSize);
        const std::vector<std::size_t> ends = CutEnds(*rows, c.text, pieceSize, threads);
        // Four piece sizes without a cut point are where a safe position
        // is looked for instead; these texts have plenty.
        for (std::size_t k = 0; k < ends.size(); ++k)
          EXPECT_LE(ends[k] - (k == 0 ? 0 : ends[k - 1]), 4 * pieceSize) << "piece " << k;
        for (std::size_t k = 0; k + 1 < ends.size(); ++k) {
          if (!rows->IsCutPoint(c.text[ends[k] - 1])) {
            EXPECT_TRUE(check.SafeAt(ends[k]));
          }
        }
      }
    }
  }
}

TEST(PiecesTest, LeavesWholeWhatHasNoSafePosition) {
  std::mt19937 random(3);
  const std::u16string straddled = oracle::StraddledLine(random, 60000);
  const std::u16string feeding = oracle::FeedingCodes(random, 60000);
  ASSERT_FALSE(HasCutPoint(PassRows::Compress(), straddled));
  ASSERT_FALSE(HasCutPoint(PassRows::Decompress(), feeding));
  for (const unsigned threads : kCuttingThreads) {
    EXPECT_EQ(CutIntoPieces(PassRows::Compress(), straddled, 256, threads).size(), 1u);
    EXPECT_EQ(CutIntoPieces(PassRows::Decompress(), feeding, 256, threads).size(), 1u);
  }
  // Not one position of their starts is safe.
  const SafetyCheck straddledCheck(PassRows::Compress(), straddled);
  const SafetyCheck feedingCheck(PassRows::Decompress(), feeding);
  for (std::size_t p = 32; p < 1000; ++p) {
    EXPECT_FALSE(straddledCheck.SafeAt(p));
    EXPECT_FALSE(feedingCheck.SafeAt(p));
  }
}

// A line of blanks or of dots lies in matches everywhere, but is cut where
// the run row's matches, taken from the run's start, meet: at multiples of
// its length (row 5's 14 blanks, row 763's 3 dots) from there.  A run that
// an earlier row may reach into ("do" ends row 0's phrase) is left whole.
TEST(PiecesTest, CutsLongRunsOfOneUnitInStepWithTheirRunRow) {
  const struct {
    std::u16string text;
    std::size_t runBegin, step;
    bool cut;
  } cases[] = {
      {std::u16string(60000, u' '), 0, 14, true},
      {u"x" + std::u16string(60000, u'.'), 1, 3, true},
      {u"you" + std::u16string(60000, u' '), 3, 14, true},
      {u"@Do you want to" + std::u16string(60000, u' '), 15, 14, false},
      {u"x\u0141" + std::u16string(60000, u' '), 2, 14, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, c.runBegin + 1).size());
    for (const unsigned threads : kCuttingThreads) {
      const std::vector<std::size_t> ends = CutEnds(PassRows::Compress(), c.text, 256, threads);
      if (!c.cut) {
        EXPECT_EQ(ends.size(), 1u);
        continue;
      }
      EXPECT_GT(ends.size(), 60000u / (4 * 256));
      for (std::size_t k = 0; k + 1 < ends.size(); ++k)
        EXPECT_EQ((ends[k] - c.runBegin) % c.step, 0u) << "piece " << k;
    }
  }
}

TEST(PiecesTest, CutsTextInLinesOnlyBehindCutPoints) {
  const std::u16string dialogue = oracle::DialogueText(200000, true);
  for (const PassRows* rows : kPasses) {
    for (const unsigned threads : kCuttingThreads) {
      const std::vector<std::size_t> ends = CutEnds(*rows, dialogue, 1024, threads);
      EXPECT_GT(ends.size(), 100u);
      for (std::size_t k = 0; k + 1 < ends.size(); ++k)
        EXPECT_TRUE(rows->IsCutPoint(dialogue[ends[k] - 1])) << "piece " << k << ", " << threads;
    }
  }
}

}  // namespace
}  // namespace morvane

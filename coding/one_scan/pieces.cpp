#include "coding/one_scan/pieces.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "coding/notation.h"
#include "threads/worker_threads.h"

namespace morvane {
namespace {

// A piece should start with this many units free of confusable ones: by
// then the scans from the different entries have met, in all but rare
// texts, before any loose window (a hundred units are not always enough
// for a 7-unit row).  Past four piece sizes the first cut point will do.
constexpr std::size_t kCleanLead = 2048;
constexpr std::size_t kCutSearchInPieces = 4;

// The safe positions inside long runs of one unit (DESIGN.md, section 6):
// there every position lies in a match of the run row, but the rows take
// the run the same way wherever the text is cut at a multiple of that
// row's length from the run's start, so long as no earlier row reaches
// into the run.
template <TextUnit Unit>
class RunPositions {
 public:
  RunPositions(const PassRows& rows, std::basic_string_view<Unit> str)
      : rows_(rows), str_(str), margin_(2 * rows.longestLook()) {}

  bool Safe(std::size_t p) {
    if (p < margin_ || p + margin_ > str_.size()) return false;
    const Unit u = str_[p];
    const std::size_t runLength = rows_.RunRowOf(u).length;
    if (runLength == 0) return false;
    for (std::size_t i = p - margin_; i < p + margin_; ++i)
      if (str_[i] != u) return false;
    if (u == unit_ && p >= begin_ && p > knownEnd_) {
      // Further into the run, most likely: the units between are looked at
      // once.
      while (knownEnd_ < p && str_[knownEnd_] == u) ++knownEnd_;
    }
    if (u != unit_ || p < begin_ || p > knownEnd_) FindRun(p);
    knownEnd_ = std::max(knownEnd_, p + margin_);
    return startFree_ && (p - begin_) % runLength == 0;
  }

 private:
  // The run of the unit at p, the units up to p + margin_ known to be it,
  // and whether no earlier row than the run row reaches into its start.
  void FindRun(std::size_t p) {
    unit_ = str_[p];
    begin_ = p;
    while (begin_ > 0 && str_[begin_ - 1] == unit_) --begin_;
    knownEnd_ = p;
    startFree_ = true;
    if (begin_ == 0) return;
    // A window of an earlier row that reaches into the run holds the unit
    // before it and the first: a case-insensitive match, or a loose
    // window, which holds a confusable unit less than a look from it.
    const std::size_t longest = rows_.longestLook();
    const std::size_t from = begin_ - std::min(begin_, longest);
    for (std::size_t x = from; x < begin_; ++x)
      if (rows_.IsConfusable(str_[x])) startFree_ = false;
    const std::size_t runRow = rows_.RunRowOf(unit_).row;
    rows_.FindAll(str_.substr(from, begin_ + longest - from), [&](std::size_t row, std::size_t at) {
      if (row < runRow && from + at < begin_ && from + at + rows_.look(row).size() > begin_)
        startFree_ = false;
    });
  }

  const PassRows& rows_;
  std::basic_string_view<Unit> str_;
  std::size_t margin_;
  Unit unit_ = 0;
  std::size_t begin_ = 0, knownEnd_ = 0;
  bool startFree_ = false;
};

// The safe positions of a text, told a block at a time: one scan of the
// rows' automaton over the block and a margin on either side.
template <TextUnit Unit>
class SafePositions {
 public:
  SafePositions(const PassRows& rows, std::basic_string_view<Unit> str)
      : rows_(rows),
        str_(str),
        longest_(rows.longestLook()),
        reach_(rows.feedsLater().any() ? 2 * longest_ : longest_),
        runs_(rows, str) {}

  // The first safe position in [from, to), or `to`.
  std::size_t Next(std::size_t from, std::size_t to) {
    for (std::size_t p = from; p < to; ++p) {
      if (runs_.Safe(p)) return p;
      if (p < blockBegin_ || p >= blockEnd_) Look(p);
      if (!unsafe_[p - blockBegin_]) return p;
    }
    return to;
  }

 private:
  static constexpr std::size_t kBlock = 64;

  // Marks the positions of the block from `begin` that are not safe.
  void Look(std::size_t begin) {
    blockBegin_ = begin;
    blockEnd_ = std::min(begin + kBlock, str_.size());
    unsafe_.fill(false);
    // Marks the positions in (after, before).
    auto mark = [&](std::size_t after, std::size_t before) {
      for (std::size_t p = std::max(after + 1, blockBegin_); p < std::min(before, blockEnd_); ++p)
        unsafe_[p - blockBegin_] = true;
    };
    const std::size_t from = blockBegin_ - std::min(blockBegin_, reach_);
    const std::size_t to = std::min(blockEnd_ + reach_, str_.size());
    const std::basic_string_view<Unit> near = str_.substr(from, to - from);
    rows_.FindAll(near, [&](std::size_t row, std::size_t at) {
      const std::size_t first = from + at, last = first + rows_.look(row).size() - 1;
      if (rows_.feedsLater().test(row)) {
        mark(first - std::min(first, longest_), last + longest_);
      } else {
        mark(first, last + 1);
      }
    });
    for (std::size_t x = from; x < to; ++x)
      if (rows_.IsConfusable(str_[x])) mark(x - std::min(x, reach_), x + reach_);
    // A group holds both units around p only if both are units a group
    // can hold, the first no "]" (which ends a group) and the second no
    // "[" (which starts one).
    if (!rows_.guardsGroups()) return;
    for (std::size_t p = std::max<std::size_t>(blockBegin_, 1); p < blockEnd_; ++p) {
      const Unit before = str_[p - 1], after = str_[p];
      if (IsGroupUnit(before) && IsGroupUnit(after) && before != u']' && after != u'[')
        unsafe_[p - blockBegin_] = true;
    }
  }

  const PassRows& rows_;
  std::basic_string_view<Unit> str_;
  // The longest `look`, and how far from a position a confusable unit
  // must stay.
  std::size_t longest_, reach_;
  std::size_t blockBegin_ = 0, blockEnd_ = 0;
  std::array<bool, kBlock> unsafe_{};
  RunPositions<Unit> runs_;
};

// Where each piece of a text ends.
template <TextUnit Unit>
class Cutter {
 public:
  Cutter(const PassRows& rows, std::basic_string_view<Unit> str, std::size_t pieceSize)
      : rows_(rows), str_(str), pieceSize_(pieceSize), safe_(rows, str) {}

  // The end of the piece that starts at `begin`.
  std::size_t PieceEnd(std::size_t begin) {
    const std::size_t size = str_.size();
    const std::size_t end = std::min(begin + pieceSize_, size);
    const std::size_t limit = std::min(begin + kCutSearchInPieces * pieceSize_, size);
    const std::size_t first = FirstCut(end, limit);
    if (first < limit) return CutWithCleanLead(first, limit);
    if (limit == size) return size;
    return SafeEnd(end, limit);
  }

 private:
  bool CutsAfter(std::size_t i) const { return rows_.IsCutPoint(str_[i - 1]); }

  // Whether a piece from `p` would start with a clean lead.  `confusable`,
  // kept from call to call as `p` grows, is moved up to the lead's first
  // confusable unit, or its end: no unit before it is confusable.
  bool CleanLeadFrom(std::size_t p, std::size_t& confusable) const {
    confusable = std::max(confusable, p);
    const std::size_t lead = std::min(p + kCleanLead, str_.size());
    while (confusable < lead && !rows_.IsConfusable(str_[confusable])) ++confusable;
    return confusable == lead;
  }

  // The first position in [from, to) behind a cut point, or `to`.  The
  // stretch looked through is kept, so that no unit is looked at twice
  // where a text has no cut point for a long way; eight units are looked
  // at without a branch.
  std::size_t FirstCut(std::size_t from, std::size_t to) {
    const bool known = from >= noCut_.begin && from <= noCut_.end;
    std::size_t i = known ? std::max(from, noCut_.end) : from;
    for (; i + 8 <= to; i += 8) {
      bool any = false;
      for (std::size_t k = 0; k < 8; ++k) any |= CutsAfter(i + k);
      if (any) break;
    }
    while (i < to && !CutsAfter(i)) ++i;
    noCut_ = {known ? noCut_.begin : from, i};
    return std::min(i, to);
  }

  // The first position behind a cut point in [first, limit) that starts a
  // clean lead; otherwise `first`, or the text's end if `limit` is there.
  std::size_t CutWithCleanLead(std::size_t first, std::size_t limit) const {
    for (std::size_t end = first, confusable = first; end < limit; ++end)
      if (CutsAfter(end) && CleanLeadFrom(end, confusable)) return end;
    return limit < str_.size() ? first : str_.size();
  }

  // No cut point in [end, limit): the first safe position there that
  // starts a clean lead; otherwise the first safe position or cut point.
  std::size_t SafeEnd(std::size_t end, std::size_t limit) {
    for (std::size_t p = end, confusable = end; p < limit;) {
      if (!CleanLeadFrom(p, confusable)) {
        p = confusable + 1;
        continue;
      }
      const std::size_t safe = safe_.Next(p, limit);
      if (safe == p) return p;
      p = safe;
    }
    return safe_.Next(end, FirstCut(limit, str_.size()));
  }

  const PassRows& rows_;
  std::basic_string_view<Unit> str_;
  std::size_t pieceSize_;
  SafePositions<Unit> safe_;
  Stretch noCut_;  // positions known not to be behind a cut point
};

}  // namespace

template <TextUnit Unit>
std::vector<std::basic_string_view<Unit>> CutIntoPieces(const PassRows& rows, std::basic_string_view<Unit> str,
                                               std::size_t pieceSize, unsigned threads) {
  pieceSize = std::max<std::size_t>(pieceSize, 1);
  // Fewer pieces than this for each thread are cut quicker on one.
  constexpr std::size_t kLeastPiecesForEachThread = 64;
  const std::size_t stretches = std::clamp<std::size_t>(
      str.size() / (kLeastPiecesForEachThread * pieceSize), 1, std::max(threads, 1u));
  // Stretch k covers [bounds[k], bounds[k + 1]).
  std::vector<std::size_t> bounds(stretches + 1, str.size());
  bounds[0] = 0;
  for (std::size_t k = 1; k < stretches; ++k)
    bounds[k] = std::max(bounds[k - 1],
                         Cutter<Unit>(rows, str, pieceSize).PieceEnd(str.size() / stretches * k));
  std::vector<std::vector<std::basic_string_view<Unit>>> cut(stretches);
  auto cutStretch = [&](std::size_t k) {
    Cutter<Unit> cutter(rows, str, pieceSize);
    for (std::size_t begin = bounds[k]; begin < bounds[k + 1];) {
      const std::size_t end = std::min(cutter.PieceEnd(begin), bounds[k + 1]);
      cut[k].push_back(str.substr(begin, end - begin));
      begin = end;
    }
  };
  if (stretches == 1) {
    cutStretch(0);
    return std::move(cut[0]);
  }
  std::atomic<std::size_t> next{0};
  RunOnThreads(static_cast<unsigned>(stretches), [&](unsigned) {
    for (std::size_t k; (k = next.fetch_add(1)) < stretches;) cutStretch(k);
  });
  std::vector<std::basic_string_view<Unit>> pieces;
  std::size_t count = 0;
  for (const auto& stretch : cut) count += stretch.size();
  pieces.reserve(count);
  for (const auto& stretch : cut) pieces.insert(pieces.end(), stretch.begin(), stretch.end());
  return pieces;
}

template std::vector<std::u16string_view> CutIntoPieces(const PassRows&, std::u16string_view,
                                                        std::size_t, unsigned);
template std::vector<std::string_view> CutIntoPieces(const PassRows&, std::string_view, std::size_t,
                                                     unsigned);

}  // namespace morvane

#include "coding/one_scan/one_scan.h"

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "coding/notation.h"
#include "coding/one_scan/loose_windows.h"
#include "coding/one_scan/pass_rows.h"
#include "coding/row_by_row/replace_all.h"

namespace morvane {
namespace {

// Pieces are cut at a cut point past this many code units, which keeps
// each piece's bookkeeping in the cache and bounds the cost of a row with a
// loose window, which runs the per-row engine over its whole piece.
constexpr std::size_t kPieceTarget = 1 << 13;

// A piece should start with this many units free of confusable ones: by
// then the scans from the different entries have met, in all but rare
// texts, before any loose window (a hundred units are not always enough
// for a 7-unit row).  Past kCutSearch units the first cut point will do.
constexpr std::size_t kCleanLead = 2048;
constexpr std::size_t kCutSearch = 4 * kPieceTarget;

constexpr std::size_t kMaxThreads = 16;

// Stands before each piece handed to the per-row engine, in the place of
// the cut point that ended the previous piece; no window can hold it.
constexpr char16_t kBarrier = u'\n';

// Whether the scans of the prepared pattern from the window ends `first`
// to `last` of `text` meet at one window end, and go on a pattern's length
// past it, before any of them finds a window that passes both tests.  Then
// they are the same scan from there on, and resume alike after every
// splice (at the first end they visited at or past the match), so they
// give the same result.
bool ScansMeet(const InString& search, std::u16string_view text, std::size_t first,
               std::size_t last) {
  const std::u16string_view pattern = search.pattern();
  const std::size_t length = pattern.size();
  // Moves on from `e`; false when the window ending at `e` passes.
  auto step = [&](std::size_t& e) {
    const std::int32_t k = search.Skip(text[e]);
    if (k != 0) {
      e += static_cast<std::size_t>(k);
      return true;
    }
    for (std::size_t i = 1; i < length; ++i)
      if (!InString::LowByteEqual(text[e - i], pattern[length - 1 - i])) {
        e += 1;
        return true;
      }
    return false;
  };
  std::vector<std::size_t> ends;
  for (std::size_t e = first; e <= last; ++e) ends.push_back(e);
  // The scan furthest behind moves; scans that land on one end merge.
  while (ends.size() > 1) {
    std::size_t& behind = *std::min_element(ends.begin(), ends.end());
    if (behind >= text.size()) return true;  // all ran off, finding nothing
    if (!step(behind)) return false;
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  }
  for (std::size_t e = ends[0], met = ends[0]; e < text.size() && e < met + length;)
    if (!step(e)) return false;
  return true;
}

// Runs every row over one piece after another.
//
// A row with a loose window in a piece runs the per-row engine there.  Its
// result may depend on the window end at which its scan enters the piece,
// which lies less than the row's length into it.  The engine is run from
// each such entry: when all agree, that is the result.  When they do not,
// the row has to be tracked, that is run by the per-row engine in every
// piece so that its scan's entry is known, and the pass starts over.
class PieceRewriter {
 public:
  PieceRewriter(const PassRows& rows, InString& search, RowSet tracked)
      : rows_(rows), search_(search), tracked_(tracked) {
    for (std::size_t r = 0; r < kRowCount; ++r) scanEnd_[r] = rows_.look(r).size() - 1;
  }

  // Appends to `out` what the rows make of `piece`, the text's next piece
  // or, without tracked rows, any piece, `first` telling whether it starts
  // the text.  Returns false, leaving `out` unfinished, when a row needs
  // tracking.
  bool Rewrite(std::u16string_view piece, bool first, std::u16string& out) {
    const RowSet unsure = RowsWithLooseWindows(rows_, piece) & ~tracked_;
    base_ = piece;
    Rebase(0);
    for (std::size_t r = 0; r < kRowCount; ++r) {
      if (tracked_.test(r)) {
        RunRowByRow(r, {scanEnd_[r], scanEnd_[r]});
      } else if (unsure.test(r)) {
        // The first piece's scans start at the first window's end.
        const std::size_t length = rows_.look(r).size();
        if (!RunRowByRow(r, {first ? length - 1 : 0, length - 1})) {
          needsTracking_ = r;
          return false;
        }
      } else {
        TakeMatches(r);
      }
    }
    AppendRewritten(out);
    return true;
  }

  std::size_t replaced() const { return replaced_; }
  std::size_t needsTracking() const { return needsTracking_; }

 private:
  // Takes the piece as it stands as the new base and finds in it the
  // matches of the rows from `first` on that take their matches here.
  void Rebase(std::size_t first) {
    const std::size_t size = base_.size();
    takenAt_.assign(size, 0);
    covered_.assign(size, 0);
    pending_ = false;
    groups_.clear();
    if (rows_.guardsGroups()) groups_ = FindByteGroups(base_);
    for (const Stretch& group : groups_)
      std::fill(covered_.begin() + static_cast<std::ptrdiff_t>(group.begin),
                covered_.begin() + static_cast<std::ptrdiff_t>(group.end), 1);

    // Counting sort by row; each row's matches are found in text order,
    // which the sort keeps.
    found_.clear();
    rows_.FindAll(base_, [&](std::size_t row, std::size_t begin) {
      if (row >= first)
        found_.push_back({static_cast<std::uint16_t>(row), static_cast<std::uint32_t>(begin)});
    });
    rowFirst_.fill(0);
    for (const Found& f : found_) ++rowFirst_[f.row + 1];
    for (std::size_t r = 0; r < kRowCount; ++r) rowFirst_[r + 1] += rowFirst_[r];
    begins_.resize(found_.size());
    std::array<std::uint32_t, kRowCount> fill;
    std::copy(rowFirst_.begin(), rowFirst_.end() - 1, fill.begin());
    for (const Found& f : found_) begins_[fill[f.row]++] = f.begin;
  }

  void TakeMatches(std::size_t row) {
    const std::size_t length = rows_.look(row).size();
    bool took = false;
    for (std::uint32_t k = rowFirst_[row]; k != rowFirst_[row + 1]; ++k) {
      if (Covered(begins_[k], length)) continue;
      std::fill_n(covered_.begin() + begins_[k], length, 1);
      takenAt_[begins_[k]] = static_cast<std::uint16_t>(row + 1);
      took = true;
      ++replaced_;
    }
    if (!took) return;
    pending_ = true;
    if (rows_.feedsLater().test(row)) {
      std::u16string rebuilt;
      AppendRewritten(rebuilt);
      owned_.swap(rebuilt);
      base_ = owned_;
      Rebase(row + 1);
    }
  }

  // Whether a taking or a group covers a unit of the stretch.  Without a
  // branch per unit: a row's matches all have one length, so the loops'
  // branches are predicted, unlike a test of each unit.
  bool Covered(std::size_t begin, std::size_t length) const {
    const std::uint8_t* unit = covered_.data() + begin;
    std::uint64_t any = 0;
    for (std::uint64_t eight; length >= 8; unit += 8, length -= 8) {
      std::memcpy(&eight, unit, sizeof eight);
      any |= eight;
    }
    for (; length > 0; ++unit, --length) any |= *unit;
    return any != 0;
  }

  // The window ends, in the piece, from which the row's scan may enter it.
  struct Entries {
    std::size_t first, last;
  };

  // The per-row engine on the piece as the earlier rows left it, behind a
  // barrier that stands for the previous piece's last unit, once from each
  // entry.  Returns false when the entries disagree.  A tracked row has
  // one entry and keeps where its scan leaves the piece.
  //
  // The row's matches lie in the base's own text (they overlap no group,
  // and a string put in since the last rebase completes no later row), so
  // they are recorded as takings; only a row that feeds later rows
  // rebuilds the piece.
  bool RunRowByRow(std::size_t row, Entries entries) {
    rewritten_.assign(1, kBarrier);
    AppendRewritten(rewritten_, &plain_, &guarded_);
    if (entries.first != entries.last) {
      search_.Prepare(rows_.look(row));
      if (ScansMeet(search_, rewritten_, entries.first + 1, entries.last + 1))
        entries.last = entries.first;
    }
    std::size_t made = 0;
    for (std::size_t entry = entries.first; entry <= entries.last; ++entry) {
      work_ = rewritten_;
      std::vector<Stretch> guarded = guarded_;
      std::size_t end = entry + 1;
      trial_.clear();
      made = ReplaceAll(search_, work_, rows_.look(row), rows_.put(row), guarded,
                        rows_.guardsGroups(), scratch_, &end, &trial_);
      if (entry == entries.first) {
        replacedAt_.swap(trial_);
        scanEnd_[row] = end - work_.size();
      } else if (trial_ != replacedAt_) {
        return false;
      }
    }
    if (made == 0) return true;
    replaced_ += made;
    if (rows_.feedsLater().test(row)) {
      owned_.assign(work_, 1);
      base_ = owned_;
      Rebase(row + 1);
      return true;
    }
    const std::size_t length = rows_.look(row).size();
    auto stretch = plain_.begin();
    for (const std::size_t at : replacedAt_) {
      const std::size_t rewritten = at - 1;  // behind the barrier
      while (std::next(stretch) != plain_.end() && std::next(stretch)->rewritten <= rewritten)
        ++stretch;
      const std::size_t begin = stretch->base + (rewritten - stretch->rewritten);
      std::fill_n(covered_.begin() + static_cast<std::ptrdiff_t>(begin), length, 1);
      takenAt_[begin] = static_cast<std::uint16_t>(row + 1);
    }
    pending_ = true;
    return true;
  }

  // Where a stretch of the base's own text starts, in the rewritten piece
  // and in the base.
  struct PlainStretch {
    std::size_t rewritten;
    std::size_t base;
  };

  // The base with the stretches taken since the last rebase replaced.
  // `plain`, when given, receives where the base's own text lies in what
  // was appended; `groups`, when given, the byte groups of what was
  // appended, as positions in `out`, if the pass guards them.
  //
  // Those groups are the base's groups and the codes put in.  A code is a
  // group; a taking overlaps no group, so each base group is still there
  // whole; and an attempt at a group that reaches a code fails at its "[",
  // as it failed in the base before reaching the taken stretch (else its
  // group would overlap the taking), so no group forms across a code's edge.
  void AppendRewritten(std::u16string& out, std::vector<PlainStretch>* plain = nullptr,
                       std::vector<Stretch>* groups = nullptr) const {
    const std::size_t origin = out.size();
    if (plain != nullptr) plain->assign(1, {0, 0});
    if (groups != nullptr) groups->clear();
    auto nextGroup = groups_.begin();
    // Appends the base's own text from `copied` to `end`, with its groups.
    auto appendPlain = [&](std::size_t copied, std::size_t end) {
      for (; groups != nullptr && nextGroup != groups_.end() && nextGroup->begin < end;
           ++nextGroup) {
        const std::size_t at = out.size() - copied;
        groups->push_back({nextGroup->begin + at, nextGroup->end + at});
      }
      out.append(base_.substr(copied, end - copied));
    };
    std::size_t copied = 0;
    for (std::size_t i = pending_ ? NextTaking(0) : base_.size(); i < base_.size();
         i = NextTaking(i)) {
      const std::size_t row = takenAt_[i] - 1u;
      appendPlain(copied, i);
      if (groups != nullptr && rows_.guardsGroups())
        groups->push_back({out.size(), out.size() + rows_.put(row).size()});
      out.append(rows_.put(row));
      i += rows_.look(row).size();
      copied = i;
      if (plain != nullptr) plain->push_back({out.size() - origin, copied});
    }
    appendPlain(copied, base_.size());
  }

  // The first taking at or past `i`, or the base's size.  Takings are
  // sparse, so the units are tested four at a time.
  std::size_t NextTaking(std::size_t i) const {
    const std::size_t size = base_.size();
    for (std::uint64_t four; i + 4 <= size; i += 4) {
      std::memcpy(&four, takenAt_.data() + i, sizeof four);
      if (four != 0) break;
    }
    while (i < size && takenAt_[i] == 0) ++i;
    return i;
  }

  struct Found {
    std::uint16_t row;
    std::uint32_t begin;
  };

  const PassRows& rows_;
  InString& search_;
  const RowSet tracked_;
  // For each tracked row: the window end, in the next piece, at which its
  // scan goes on.
  std::array<std::size_t, kRowCount> scanEnd_;
  std::size_t replaced_ = 0;
  std::size_t needsTracking_ = 0;

  std::u16string_view base_;            // the piece as of the last rebase
  std::u16string owned_;                // holds base_ once the piece is rebuilt
  std::vector<std::uint16_t> takenAt_;  // row + 1 where a taken stretch begins
  std::vector<std::uint8_t> covered_;   // by a taken stretch or a group
  std::vector<Stretch> groups_;         // of the base, when the pass guards them
  bool pending_ = false;                // takenAt_ holds a taking
  std::vector<Found> found_;
  std::array<std::uint32_t, kRowCount + 1> rowFirst_;  // row's matches in begins_
  std::vector<std::uint32_t> begins_;
  std::u16string rewritten_, work_, scratch_;
  std::vector<Stretch> guarded_;
  std::vector<PlainStretch> plain_;
  std::vector<std::size_t> replacedAt_, trial_;
};

// The end of the piece that starts at `begin`.
std::size_t PieceEnd(const PassRows& rows, std::u16string_view str, std::size_t begin) {
  auto cutsAfter = [&](std::size_t i) { return rows.IsCutPoint(str[i - 1]); };
  std::size_t end = std::min(begin + kPieceTarget, str.size());
  while (end < str.size() && !cutsAfter(end)) ++end;
  const std::size_t first = end;
  const std::size_t limit = std::min(begin + kCutSearch, str.size());
  for (std::size_t confusable = end; end < limit; ++end) {
    if (!cutsAfter(end)) continue;
    confusable = std::max(confusable, end);
    const std::size_t lead = std::min(end + kCleanLead, str.size());
    while (confusable < lead && !rows.IsConfusable(str[confusable])) ++confusable;
    if (confusable == lead) return end;
  }
  return limit < str.size() ? first : str.size();
}

std::vector<std::u16string_view> Pieces(const PassRows& rows, std::u16string_view str) {
  std::vector<std::u16string_view> pieces;
  for (std::size_t begin = 0; begin < str.size();) {
    const std::size_t end = PieceEnd(rows, str, begin);
    pieces.push_back(str.substr(begin, end - begin));
    begin = end;
  }
  return pieces;
}

// Makes room in `out` for what the next `units` code units of input can
// become, `consumed` of `total` being done: a piece grows less than three
// times (a code for a 3-unit phrase, a 16-unit phrase for a code).  Once
// some input is done, the room is made for the whole text at the ratio
// seen so far, so the text is rarely moved and seldom held twice.
void MakeRoom(std::u16string& out, std::size_t consumed, std::size_t total, std::size_t units) {
  const std::size_t needed = out.size() + 3 * units;
  if (out.capacity() >= needed || consumed == 0) return;
  const double ratio = static_cast<double>(out.size()) / static_cast<double>(consumed);
  const auto projected = static_cast<std::size_t>(ratio * 1.02 * static_cast<double>(total));
  out.reserve(std::max(needed, projected + 3 * units));
}

// What one attempt at a pass made: the text, the count, and a row that
// needs tracking when the attempt failed.
struct Attempt {
  bool finished = true;
  std::size_t replaced = 0;
  std::size_t needsTracking = 0;
};

// Every piece in order, with tracked rows: their scans run through the
// pieces one after the other.
Attempt RewriteInTurn(const PassRows& rows, InString& search, RowSet tracked,
                      const std::vector<std::u16string_view>& pieces, std::size_t total,
                      std::u16string& out) {
  PieceRewriter rewriter(rows, search, tracked);
  Attempt attempt;
  std::size_t consumed = 0;
  for (std::size_t k = 0; k < pieces.size(); consumed += pieces[k++].size()) {
    MakeRoom(out, consumed, total, pieces[k].size());
    if (!rewriter.Rewrite(pieces[k], k == 0, out)) {
      attempt.finished = false;
      attempt.needsTracking = rewriter.needsTracking();
      return attempt;
    }
  }
  attempt.replaced = rewriter.replaced();
  return attempt;
}

// Without tracked rows the pieces are independent: batches of them are
// rewritten side by side, each thread with its own search object, and
// appended in order, so that only one batch's results are held at a time:
// memory bounded by the threads and the piece size, not the text.
Attempt RewriteSideBySide(const PassRows& rows, const std::vector<std::u16string_view>& pieces,
                          std::size_t total, unsigned threads, std::u16string& out) {
  const std::size_t batch = std::size_t{threads} * 4;
  std::vector<std::u16string> results(batch);
  std::vector<Attempt> made(threads);
  std::vector<std::exception_ptr> failed(threads);
  Attempt attempt;
  std::size_t consumed = 0;
  for (std::size_t first = 0; first < pieces.size(); first += batch) {
    const std::size_t count = std::min(batch, pieces.size() - first);
    std::atomic<std::size_t> next{0};
    auto work = [&](Attempt& mine) {
      InString search;
      PieceRewriter rewriter(rows, search, RowSet());
      for (std::size_t k; (k = next.fetch_add(1)) < count;) {
        results[k].clear();
        if (!rewriter.Rewrite(pieces[first + k], first + k == 0, results[k])) {
          mine.finished = false;
          mine.needsTracking = rewriter.needsTracking();
          return;
        }
      }
      mine.replaced += rewriter.replaced();
    };
    {
      std::vector<std::jthread> workers;
      // A thread that cannot be had leaves its pieces to those running, with
      // the same result; what a worker throws is thrown here.
      for (unsigned t = 1; t < threads; ++t) {
        try {
          workers.emplace_back([&, t] {
            try {
              work(made[t]);
            } catch (...) {
              failed[t] = std::current_exception();
            }
          });
        } catch (const std::system_error&) {
          break;
        }
      }
      work(made[0]);
    }
    for (const std::exception_ptr& failure : failed)
      if (failure) std::rethrow_exception(failure);
    for (Attempt& mine : made) {
      if (!mine.finished) return mine;
      attempt.replaced += mine.replaced;
      mine.replaced = 0;
    }
    std::size_t units = 0;
    for (std::size_t k = 0; k < count; ++k) units += pieces[first + k].size();
    MakeRoom(out, consumed, total, units);
    consumed += units;
    for (std::size_t k = 0; k < count; ++k) out.append(results[k]);
  }
  return attempt;
}

// The cores this process may run on: more threads than that only add the
// cost of starting and switching them.
unsigned UsableCores() {
#ifdef __linux__
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

std::u16string RunPass(const PassRows& rows, InString& search, std::u16string_view str,
                       std::size_t* replaced) {
  const std::vector<std::u16string_view> pieces = Pieces(rows, str);
  const unsigned threads =
      static_cast<unsigned>(std::min<std::size_t>({UsableCores(), kMaxThreads, pieces.size()}));
  std::u16string out;
  RowSet tracked;
  for (int round = 0;; ++round) {
    out.clear();
    const Attempt attempt = tracked.none() && threads > 1
                                ? RewriteSideBySide(rows, pieces, str.size(), threads, out)
                                : RewriteInTurn(rows, search, tracked, pieces, str.size(), out);
    if (attempt.finished) {
      if (replaced != nullptr) *replaced = attempt.replaced;
      return out;
    }
    // One such row is rare; a second one makes every row with a loose
    // window tracked, which needs no further start.
    if (round == 0) {
      tracked.set(attempt.needsTracking);
    } else {
      for (std::u16string_view piece : pieces) tracked |= RowsWithLooseWindows(rows, piece);
    }
  }
}

}  // namespace

std::u16string CompressInOneScan(InString& search, std::u16string_view str, std::size_t* replaced) {
  return RunPass(PassRows::Compress(), search, str, replaced);
}

std::u16string DecompressInOneScan(InString& search, std::u16string_view str,
                                   std::size_t* replaced) {
  return RunPass(PassRows::Decompress(), search, str, replaced);
}

}  // namespace morvane

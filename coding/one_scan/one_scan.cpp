// The one-scan engine: both passes with the results of the per-row engine
// (replace_all.h), code unit for code unit, for every input, in about one
// scan of the text instead of one for each of the 764 rows.
//
// The text is cut behind units that no match and no byte group can hold
// (line breaks, among others), or where a text has none for a long way at
// positions that no match, group or loose window can straddle (pieces.h),
// into pieces that the rows rewrite independently.  In each piece one scan finds every row's case-
// insensitive matches at once; then, row by row in dictionary order, a row
// takes its matches from left to right that no earlier taking overlaps and,
// compressing, that overlap no byte group.  That is what the row's replace-
// all makes of the piece as the earlier rows left it, because:
//
//   * without loose windows (loose_windows.h) every search of the row
//     answers the leftmost case-insensitive match that the group rule
//     allows, in the text as the row's earlier splices left it;
//   * the text outside the stretches taken is the piece's own text, so the
//     matches found in it are the matches there; a match can overlap a
//     string the pass put in only if it overlaps a group (compressing,
//     refused) or holds the whole put-in string (decompressing " ca" in
//     "[17[17 77]]", PassRows::feedsLater): after such a row's takings the
//     piece is rebuilt and searched again for the later rows;
//   * a row's own matches never overlap the strings it puts in.
//
// A row that may meet a loose window in a piece runs the per-row engine on
// the piece as the earlier rows left it.  Whether the search takes a loose
// window depends on the window ends its scan visits, so on where the scan
// enters the piece: less than the row's length into it, behind a cut that
// no window the search takes straddles.  The engine runs from each such entry; as the scans meet
// long before any loose window (pieces start with a stretch free of
// confusable units where the text allows), they agree.  Where they do
// not, the row is tracked: the pass starts over with the row run by the
// per-row engine in every piece, its scan handed from piece to piece.
//
// Pieces without tracked rows are independent and are rewritten on
// several threads; the result is the same on one, and with pieces of any
// size.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <vector>

#include "coding/one_scan/one_scan.h"

#include "coding/one_scan/loose_windows.h"
#include "coding/one_scan/pass_rows.h"
#include "coding/one_scan/piece_rewriter.h"
#include "coding/one_scan/pieces.h"
#include "coding/row_by_row/row_by_row.h"
#include "threads/worker_threads.h"

namespace morvane {
namespace {

// What one attempt at a pass made: the count, and the rows found to need
// tracking when the attempt failed.
struct Attempt {
  bool finished = true;
  std::size_t replaced = 0;
  RowSet needsTracking;
};

// What has reached the sink: the first `pieces` pieces, `input` units of
// the text, as `output` units of result.  A pass that starts over makes
// the same of every piece before the one where it failed (DESIGN.md,
// section 6), so later attempts deliver only what follows.
struct Delivered {
  std::size_t pieces = 0;
  std::size_t input = 0;
  std::size_t output = 0;

  void Add(std::size_t pieceUnits, std::size_t resultUnits) {
    ++pieces;
    input += pieceUnits;
    output += resultUnits;
  }
};

// Every piece in order, with tracked rows: their scans run through the
// pieces one after the other.
template <TextUnit Unit>
Attempt RewriteInTurn(const PassRows& rows, InString& search, RowSet tracked,
                      const std::vector<std::basic_string_view<Unit>>& pieces, BasicResultSink<Unit>& out,
                      Delivered& delivered, bool textStart = true, bool probeOnFailure = false) {
  PieceRewriter<Unit> rewriter(rows, search, tracked);
  Attempt attempt;
  std::basic_string<Unit> result;
  // A row whose entries disagree in a piece looks for its entry in the
  // piece before, whose rows known to have run from one entry are these.
  using Before = typename PieceRewriter<Unit>::PieceBefore;
  using Known = typename PieceRewriter<Unit>::KnownEntry;
  std::vector<Known> knownBefore;
  RowSet looseBefore;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    result.clear();
    const Before before{k > 0 ? pieces[k - 1] : std::basic_string_view<Unit>(), k == 1 && textStart,
                        [&knownBefore](std::size_t, bool) {
                          return std::optional(std::span<const Known>(knownBefore));
                        },
                        [&looseBefore] { return std::optional(looseBefore); }};
    if (!rewriter.Rewrite(pieces[k], k == 0 && textStart, result, k > 0 ? &before : nullptr)) {
      // The rest of the text is looked through for the rows that would
      // fail further on, so that the next attempt tracks them all.
      attempt.finished = false;
      attempt.needsTracking.set(rewriter.needsTracking());
      if (probeOnFailure)
        for (; k < pieces.size(); ++k) rewriter.Probe(pieces[k], attempt.needsTracking);
      return attempt;
    }
    knownBefore = rewriter.known();
    looseBefore = rewriter.looseRows();
    if (k < delivered.pieces) continue;
    out.Append(result, pieces[k].size());
    delivered.Add(pieces[k].size(), result.size());
  }
  attempt.replaced = rewriter.replaced();
  return attempt;
}

// The pieces rewritten side by side, each thread with its own search
// object, taking the next piece as it comes free, and appended in order by
// whichever thread finishes the piece next in line, the sink's preparing
// done by the thread that made the piece.  A piece is independent of the
// others but where it asks the piece before for a row's entry: a tracked
// row's, or one whose entries disagree.  At most `window` pieces are ahead
// of the last one appended, so that memory is bounded by the threads and
// the piece size, not the text; for a sink that prepares, the window holds
// only what it prepared, each thread rewriting into a result of its own.
template <TextUnit Unit>
Attempt RewriteSideBySide(const PassRows& rows, RowSet tracked,
                          const std::vector<std::basic_string_view<Unit>>& pieces, unsigned threads,
                          BasicResultSink<Unit>& out, Delivered& delivered, bool textStart = true) {
  // The pieces an attempt before delivered are rewritten again, for the
  // entries they tell, but not delivered twice (DESIGN.md, section 6).
  const std::size_t deliveredBefore = delivered.pieces;
  const std::size_t window = std::size_t{threads} * 4;
  std::vector<std::unique_ptr<typename BasicResultSink<Unit>::Prepared>> prepared(window);
  for (auto& room : prepared) room = out.NewPrepared();
  const bool preparing = prepared.front() != nullptr;
  std::vector<std::basic_string<Unit>> results(preparing ? 0 : window);
  std::vector<std::size_t> resultUnits(window);
  std::vector<char> done(window, 0);
  std::vector<Attempt> made(threads);
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::condition_variable slotFree;
  std::size_t appended = 0;  // pieces in `out`, under `lock`
  bool appending = false;    // a thread is appending, under `lock`
  std::atomic<bool> stop{false};
  // How far each piece's rewrite has got, and the rows it ran from one
  // entry, for the next piece's search for a row's entry: kept until that
  // piece is done, which the window bounds, so in one slot more than it.
  // Each slot's list has room for every row, so that it is read while it
  // grows.  Only the next piece waits on a slot, woken only when it waits.
  using Known = typename PieceRewriter<Unit>::KnownEntry;
  struct KnownSoFar {
    std::size_t piece = std::numeric_limits<std::size_t>::max();
    std::size_t rowsRun = 0;
    std::vector<Known> known;
    RowSet looseRows;
    bool waited = false;
    std::condition_variable moved;
  };
  const std::size_t knownSlots = window + 1;
  std::vector<KnownSoFar> soFar(knownSlots);  // under `lock`
  for (KnownSoFar& slot : soFar) slot.known.reserve(rows.size());

  auto halt = [&] {
    const std::lock_guard<std::mutex> guard(lock);
    stop = true;
    slotFree.notify_all();
    for (KnownSoFar& slot : soFar) slot.moved.notify_all();
  };
  auto tell = [&](std::size_t k, std::size_t rowsRun, std::span<const Known> known,
                  const RowSet& looseRows) {
    const std::lock_guard<std::mutex> guard(lock);
    KnownSoFar& slot = soFar[k % knownSlots];
    if (slot.piece != k) {
      slot.piece = k;
      slot.known.clear();
      slot.looseRows = looseRows;
    }
    slot.known.insert(slot.known.end(),
                      known.begin() + static_cast<std::ptrdiff_t>(slot.known.size()), known.end());
    slot.rowsRun = rowsRun;
    if (slot.waited) slot.moved.notify_all();
  };
  // What piece `k` ran from one entry up to `row`, once its rewrite has
  // passed it, waiting for that if asked to; nothing known if the attempt
  // stops first, which only makes the search fail.
  auto knownIn = [&](std::size_t k, std::size_t row,
                     bool wait) -> std::optional<std::span<const Known>> {
    std::unique_lock<std::mutex> guard(lock);
    KnownSoFar& slot = soFar[k % knownSlots];
    auto passed = [&] { return slot.piece == k && slot.rowsRun > row; };
    if (wait && !stop && !passed()) {
      slot.waited = true;
      slot.moved.wait(guard, [&] { return stop || passed(); });
      slot.waited = false;
    }
    if (passed()) return std::span<const Known>(slot.known);
    if (wait) return std::span<const Known>();
    return std::nullopt;
  };
  auto looseRowsIn = [&](std::size_t k) -> std::optional<RowSet> {
    const std::lock_guard<std::mutex> guard(lock);
    const KnownSoFar& slot = soFar[k % knownSlots];
    if (slot.piece != k) return std::nullopt;
    return slot.looseRows;
  };
  // Appends the finished pieces in line, piece `k` among them.
  auto finish = [&](std::size_t k) {
    std::unique_lock<std::mutex> guard(lock);
    done[k % window] = 1;
    if (appending) return;
    appending = true;
    while (appended < pieces.size() && done[appended % window] != 0) {
      const std::size_t slot = appended % window;
      guard.unlock();
      if (appended >= deliveredBefore) {
        if (preparing)
          out.AppendPrepared(pieces[appended].size(), *prepared[slot]);
        else
          out.Append(results[slot], pieces[appended].size());
        delivered.Add(pieces[appended].size(), resultUnits[slot]);
      }
      guard.lock();
      done[slot] = 0;
      ++appended;
      slotFree.notify_all();
    }
    appending = false;
    guard.unlock();
    out.AfterAppend();
  };
  using Before = typename PieceRewriter<Unit>::PieceBefore;
  auto work = [&](unsigned worker) {
    Attempt& mine = made[worker];
    InString search;
    PieceRewriter<Unit> rewriter(rows, search, tracked);
    std::basic_string<Unit> own;
    try {
      // Made once, naming the piece `k` being rewritten.
      std::size_t k = 0;
      Before before{{},
                    false,
                    [&](std::size_t row, bool wait) { return knownIn(k - 1, row, wait); },
                    [&] { return looseRowsIn(k - 1); }};
      const typename PieceRewriter<Unit>::Progress progress = [&](std::size_t rowsRun, auto known) {
        tell(k, rowsRun, known, rewriter.looseRows());
      };
      while (!stop && (k = next.fetch_add(1)) < pieces.size()) {
        {
          std::unique_lock<std::mutex> guard(lock);
          slotFree.wait(guard, [&] { return stop || k < appended + window; });
        }
        if (stop) break;
        const std::size_t slot = k % window;
        std::basic_string<Unit>& result = preparing ? own : results[slot];
        result.clear();
        before.piece = k > 0 ? pieces[k - 1] : std::basic_string_view<Unit>();
        before.first = k == 1 && textStart;
        if (!rewriter.Rewrite(pieces[k], k == 0 && textStart, result, k > 0 ? &before : nullptr,
                              &progress)) {
          mine.finished = false;
          mine.needsTracking.set(rewriter.needsTracking());
          halt();
          break;
        }
        if (preparing && k >= deliveredBefore) out.Prepare(result, *prepared[slot]);
        resultUnits[slot] = result.size();
        finish(k);
      }
    } catch (...) {
      halt();
      throw;
    }
    mine.replaced = rewriter.replaced();
  };
  // A thread that cannot be had leaves its pieces to those running, with
  // the same result; what a worker throws is thrown here.
  RunOnThreads(threads, work);
  Attempt attempt;
  for (const Attempt& mine : made) {
    attempt.finished &= mine.finished;
    attempt.needsTracking |= mine.needsTracking;
    attempt.replaced += mine.replaced;
  }
  return attempt;
}

// What the one-scan engine spends where loose windows may be, in units of
// what the row-by-row engine spends on one row over one unit of text:
// each confusable unit is tried against every row holding a unit of its
// low key, a window of up to the longest look's length for each, and each
// row with a loose window in a piece runs row by row there, the piece
// rebuilt around it and the row run from each entry where the scans do
// not meet.  Measured on one thread against the row-by-row engine's time
// (bench/switch_curve.cpp, whose codes are 7 units long, and
// bench/adversarial_benchmark.cpp for the phrases), so that a share of 1
// is that engine's time on the whole text.
constexpr double kPlaceCostPerLookUnit = 2.0 / 7;
constexpr double kFallbackCost = 1.6;

// The attempts at most before the last, which tracks every row with a
// loose window in any piece and cannot fail.
constexpr int kMostAttempts = 8;

// Shorter texts take little time either way, and stay with the one-scan
// engine, whose fallback the tests then reach on short texts.
constexpr std::size_t kLeastUnitsForRowByRow = std::size_t{1} << 16;

// Side by side, a tracked row's entry is handed from each piece to the
// next by a wait, which costs far more than rewriting a short piece (under
// Wine the engine tests, with pieces of 1 to 64 units, took sixty times as
// long): an attempt with tracked rows runs side by side only where the
// pieces are about this long at least, as the default pieces are.
constexpr std::size_t kLeastPieceUnitsForHandingOn = 1024;

// The estimate looks at this many pieces spread over the text, at most
// this many units of each, so that it costs little beside the pass.
constexpr std::size_t kSampledPieces = 8;
constexpr std::size_t kSampledUnits = 8192;

// What finding the loose windows and running the rows that have them,
// and the `tracked` rows, row by row in each piece cost, as a share of
// what the row-by-row engine spends on the whole text.  Estimated from a
// sample, which is looked at only until the share is known to reach
// `enough`: on text dense with loose windows, finding them all in every
// sampled piece would cost several per cent of the row-by-row pass it
// leads to.  Past `enough`, the share answered is a lower bound.
template <TextUnit Unit>
double FallbackShare(const PassRows& rows, const std::vector<std::basic_string_view<Unit>>& pieces,
                     const RowSet& tracked, double enough) {
  const std::size_t step = std::max<std::size_t>(1, pieces.size() / kSampledPieces);
  std::vector<std::basic_string_view<Unit>> samples;
  std::size_t units = 0;
  for (std::size_t k = 0; k < pieces.size(); k += step) {
    samples.push_back(pieces[k].substr(0, kSampledUnits));
    units += samples.back().size();
  }
  if (units == 0) return 0;
  const double whole = static_cast<double>(rows.size() * units);
  const double stop = enough * whole;
  // The places are quick to count, and may settle it by themselves.
  const double placeCost = kPlaceCostPerLookUnit * static_cast<double>(rows.longestLook());
  double cost = 0;
  for (std::basic_string_view<Unit> sample : samples)
    for (Unit unit : sample)
      if (rows.IsConfusable(unit))
        cost += placeCost * static_cast<double>(rows.PlacesOfKey(InString::LowKey(unit)).size());
  // The rows with a loose window in the start of a sample have one in all
  // of it, so the starts alone, at a fraction of the cost, may settle it.
  double rowsCost = 0;
  for (const std::size_t looked : {kSampledUnits / 8, kSampledUnits}) {
    rowsCost = 0;
    for (std::basic_string_view<Unit> sample : samples) {
      if (cost + rowsCost >= stop) return (cost + rowsCost) / whole;
      const RowSet found = RowsWithLooseWindows(rows, sample.substr(0, looked)) | tracked;
      rowsCost += kFallbackCost * static_cast<double>(found.count() * sample.size());
    }
    if (cost + rowsCost >= stop) return (cost + rowsCost) / whole;
  }
  return (cost + rowsCost) / whole;
}

template <TextUnit Unit>
bool FallbackCostsAtLeast(const PassRows& rows, const std::vector<std::basic_string_view<Unit>>& pieces,
                          const RowSet& tracked, double share) {
  return FallbackShare(rows, pieces, tracked, share) >= share;
}

template <TextUnit Unit>
using WholePass = std::basic_string<Unit> (*)(InString&, std::basic_string_view<Unit>, std::size_t*,
                                            const Table&);

// The row-by-row engine's result of the whole text, past what has been
// delivered to `out`: the engines agree, so that is its start.
template <TextUnit Unit>
void RunRowByRow(WholePass<Unit> rowByRow, const Table& table, InString& search, std::basic_string_view<Unit> str,
                 std::size_t* replaced, BasicResultSink<Unit>& out, const Delivered& delivered = {}) {
  const std::basic_string<Unit> result = rowByRow(search, str, replaced, table);
  out.Append(std::basic_string_view<Unit>(result).substr(delivered.output), str.size() - delivered.input);
}

template <TextUnit Unit>
void RunPass(const Table& table, const PassRows& rows, WholePass<Unit> rowByRow, InString& search,
             std::basic_string_view<Unit> str,
             std::size_t* replaced, const EngineSettings& settings, BasicResultSink<Unit>& out) {
  const std::vector<std::basic_string_view<Unit>> pieces =
      CutIntoPieces(rows, str, settings.pieceSize, settings.Threads());
  const unsigned threads =
      static_cast<unsigned>(std::min<std::size_t>(settings.Threads(), pieces.size()));
  // The engine that costs less runs, so that a pass takes about as long as
  // the cheaper of the two, and its time grows smoothly with the text's
  // loose windows.  On several threads an attempt runs side by side, a
  // tracked row's entry handed on from piece to piece as each piece's
  // rewrite passes it (where the pieces are long enough for that), and
  // costs its share over the threads; else in turn.  What the failed
  // attempts spent counts: the row-by-row engine takes over once that and
  // what the next attempt would cost reach its own cost.
  //
  // PieceRewriter::Rewrite fails only on a row that RowsWithLooseWindows
  // finds in the piece and that is not tracked (a tracked row has one
  // entry, so nothing to disagree with), whose entry the piece before does
  // not tell either, and every attempt rewrites the same pieces.  An
  // attempt side by side stops at a failure; one in turn goes on through
  // the rest of the text for every row that would fail there, and the next
  // attempt tracks them all.  Each attempt tracks a row more, and past
  // kMostAttempts the last one tracks every row that RowsWithLooseWindows
  // finds in any piece, where no piece can fail.
  const bool longText = str.size() >= kLeastUnitsForRowByRow;
  RowSet tracked;
  double spent = 0;
  bool probed = false;
  Delivered delivered;
  for (int round = 0;; ++round) {
    // The next attempt's cost is its share, over the threads side by side;
    // an attempt in turn before any probe may still fail, where a row's
    // scans over the piece before leave it apart, and need another, so it
    // counts half again: on the texts measured, counting it twice sent
    // texts to the row-by-row engine that the attempt rewrites in half its
    // time.
    const bool sideBySide =
        threads > 1 &&
        (tracked.none() || str.size() >= kLeastPieceUnitsForHandingOn * pieces.size());
    const double weight = sideBySide ? 1.0 / threads : probed ? 1.0 : 1.5;
    const double left = (1 - spent) / weight;
    const double share = longText ? FallbackShare(rows, pieces, tracked, left) : 0;
    if (longText && share >= left)
      return RunRowByRow(rowByRow, table, search, str, replaced, out, delivered);
    const Attempt attempt =
        sideBySide ? RewriteSideBySide(rows, tracked, pieces, threads, out, delivered)
                   : RewriteInTurn(rows, search, tracked, pieces, out, delivered, true, true);
    if (attempt.finished) {
      if (replaced != nullptr) *replaced = attempt.replaced;
      return;
    }
    // A failed attempt in turn went through every piece, probing.
    if (sideBySide) {
      spent += share / threads * static_cast<double>(std::max<std::size_t>(delivered.pieces, 1)) /
               static_cast<double>(pieces.size());
    } else {
      spent += share;
      probed = true;
    }
    if (round + 1 < kMostAttempts) {
      tracked |= attempt.needsTracking;
    } else if (round + 1 == kMostAttempts) {
      for (std::basic_string_view<Unit> piece : pieces) tracked |= RowsWithLooseWindows(rows, piece);
    } else {
      break;
    }
  }
  throw std::logic_error("one-scan engine: a row needs tracking in the last attempt");
}

// A segment ends far enough before the end of what is known of the text
// that every unit the cutter looks at to end a piece there is known, and
// so the same whatever follows: those less than twice the longest look
// from it, in the block of 64 positions it weighs together, or a run's
// margin.  Further with the default pieces, so that the next segment's
// clean lead is seen whole as well, and its scans meet.
std::size_t SegmentMargin(const PassRows& rows, std::size_t pieceSize) {
  const std::size_t least = 64 + 4 * rows.longestLook();
  return std::clamp<std::size_t>(pieceSize / 2, least, std::max<std::size_t>(least, 4096));
}

template <TextUnit Unit>
SegmentSummary PassSegment(const PassRows& rows, const EngineSettings& settings, InString& search,
                           std::basic_string_view<Unit> known, bool textStart, bool textEnd,
                           BasicResultSink<Unit>& out) {
  SegmentSummary summary;
  const std::size_t margin = SegmentMargin(rows, settings.pieceSize);
  if (!textEnd && known.size() <= margin) return summary;
  std::vector<std::basic_string_view<Unit>> pieces =
      CutIntoPieces(rows, known, settings.pieceSize, settings.Threads());
  if (!textEnd) {
    // Only pieces that end where the cutter saw all it looks at: every
    // such end is behind a cut point or at a safe position of the text.
    const std::size_t limit = known.size() - margin;
    std::size_t end = known.size();
    while (!pieces.empty() && end > limit) {
      end -= pieces.back().size();
      pieces.pop_back();
    }
  }
  if (pieces.empty()) return summary;
  std::size_t units = 0;
  for (std::basic_string_view<Unit> piece : pieces) units += piece.size();
  // Where the whole-text pass would leave the text to the row-by-row
  // engine, the segment does not stand, before anything is delivered: the
  // caller's whole-text pass then runs as fast as it does without segments.
  const unsigned threads =
      static_cast<unsigned>(std::min<std::size_t>(settings.Threads(), pieces.size()));
  if (units >= kLeastUnitsForRowByRow &&
      FallbackCostsAtLeast(rows, pieces, RowSet(), threads > 1 ? threads : 1.0)) {
    summary.stands = false;
    return summary;
  }
  Delivered delivered;
  const Attempt attempt =
      threads > 1 ? RewriteSideBySide(rows, RowSet(), pieces, threads, out, delivered, textStart)
                  : RewriteInTurn(rows, search, RowSet(), pieces, out, delivered, textStart);
  summary.codes = attempt.replaced;
  summary.stands = attempt.finished;
  summary.passed = attempt.finished ? units : delivered.input;
  return summary;
}

}  // namespace

template <TextUnit Unit>
SegmentSummary PassSegmentInOneScan(const Table& table, bool compress,
                                    const EngineSettings& settings, InString& search,
                                    std::basic_string_view<Unit> known, bool textStart, bool textEnd,
                                    BasicResultSink<Unit>& out) {
  return PassSegment<Unit>(compress ? PassRows::Compress(table) : PassRows::Decompress(table), settings,
                     search, known, textStart, textEnd, out);
}

template <TextUnit Unit>
double EstimatedFallbackShare(const Table& table, bool compress, const EngineSettings& settings,
                              std::basic_string_view<Unit> str) {
  const PassRows& rows = compress ? PassRows::Compress(table) : PassRows::Decompress(table);
  const std::vector<std::basic_string_view<Unit>> pieces =
      CutIntoPieces(rows, str, settings.pieceSize, settings.Threads());
  return FallbackShare(rows, pieces, RowSet(), std::numeric_limits<double>::infinity());
}

template <TextUnit Unit>
void CompressInOneScan(const Table& table, const EngineSettings& settings, InString& search,
                       std::basic_string_view<Unit> str, BasicResultSink<Unit>& out, std::size_t& replaced) {
  RunPass(table, PassRows::Compress(table), CompressRowByRow<Unit>, search, str, &replaced, settings, out);
}

template <TextUnit Unit>
void DecompressInOneScan(const Table& table, const EngineSettings& settings, InString& search,
                         std::basic_string_view<Unit> str, BasicResultSink<Unit>& out, std::size_t& replaced) {
  RunPass(table, PassRows::Decompress(table), DecompressRowByRow<Unit>, search, str, &replaced, settings, out);
}

template void CompressInOneScan(const Table&, const EngineSettings&, InString&, std::u16string_view,
                                ResultSink&, std::size_t&);
template void CompressInOneScan(const Table&, const EngineSettings&, InString&, std::string_view,
                                ByteResultSink&, std::size_t&);
template void DecompressInOneScan(const Table&, const EngineSettings&, InString&,
                                  std::u16string_view, ResultSink&, std::size_t&);
template void DecompressInOneScan(const Table&, const EngineSettings&, InString&, std::string_view,
                                  ByteResultSink&, std::size_t&);
template SegmentSummary PassSegmentInOneScan(const Table&, bool, const EngineSettings&, InString&,
                                             std::u16string_view, bool, bool, ResultSink&);
template SegmentSummary PassSegmentInOneScan(const Table&, bool, const EngineSettings&, InString&,
                                             std::string_view, bool, bool, ByteResultSink&);
template double EstimatedFallbackShare(const Table&, bool, const EngineSettings&,
                                       std::u16string_view);
template double EstimatedFallbackShare(const Table&, bool, const EngineSettings&, std::string_view);

}  // namespace morvane

#include "coding/one_scan/one_scan.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "coding/one_scan/loose_windows.h"
#include "coding/one_scan/pass_rows.h"
#include "coding/one_scan/piece_rewriter.h"
#include "coding/one_scan/pieces.h"
#include "coding/one_scan/usable_cores.h"
#include "coding/passes.h"

namespace morvane {
namespace {

// The most threads a pass starts by itself.
constexpr std::size_t kMaxThreads = 16;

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

std::u16string RunPass(const PassRows& rows, InString& search, std::u16string_view str,
                       std::size_t* replaced, const EngineSettings& settings) {
  const std::vector<std::u16string_view> pieces = CutIntoPieces(rows, str, settings.pieceSize);
  const std::size_t wanted =
      settings.threads != 0 ? settings.threads : std::min<std::size_t>(UsableCores(), kMaxThreads);
  const unsigned threads = static_cast<unsigned>(std::min(wanted, pieces.size()));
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

std::u16string CompressWith(const EngineSettings& settings, InString& search,
                            std::u16string_view str, std::size_t* replaced) {
  return RunPass(PassRows::Compress(), search, str, replaced, settings);
}

std::u16string DecompressWith(const EngineSettings& settings, InString& search,
                              std::u16string_view str, std::size_t* replaced) {
  return RunPass(PassRows::Decompress(), search, str, replaced, settings);
}

std::u16string CompressInOneScan(InString& search, std::u16string_view str, std::size_t* replaced) {
  return CompressWith({}, search, str, replaced);
}

std::u16string DecompressInOneScan(InString& search, std::u16string_view str,
                                   std::size_t* replaced) {
  return DecompressWith({}, search, str, replaced);
}

}  // namespace morvane

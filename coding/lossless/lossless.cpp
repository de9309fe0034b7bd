// The lossless pass (passes.h), delivered as it is made.  The text up to
// the first cut unit behind its last look-alike of a code, the head, is
// parsed whole, as the round trip near look-alikes needs (round_trip.h);
// the rest, whose free parse comes back as it is, piece by piece
// (parse_pieces.h), the pieces side by side on several threads.  Either
// way the codes are those the parse of the whole text would write.

#include "coding/lossless/lossless.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "coding/dictionary.h"
#include "coding/lossless/code_lookalikes.h"
#include "coding/lossless/exact_parse.h"
#include "coding/lossless/parse_pieces.h"
#include "coding/lossless/round_trip.h"
#include "threads/worker_threads.h"

namespace morvane {
namespace {

// The pieces are cut shorter than the one-scan engine's: the parse gains
// nothing from longer ones, and each thread keeps a few pieces ahead of
// the one delivered, results that the memory holds beside the text.
constexpr std::size_t kMostPieceUnits = 2048;
constexpr std::size_t kPiecesAheadPerThread = 4;

// A piece this long or longer (a stretch without a cut unit, such as a
// line of blanks) is parsed by the delivering thread when its turn comes,
// and its result delivered in stretches of about this many units, so that
// neither its codes nor its result are held whole beside the text.
constexpr std::size_t kStreamedUnits = std::size_t{1} << 16;

// A piece and its result, waiting for its turn.
template <TextUnit Unit>
struct Slot {
  std::basic_string_view<Unit> piece;
  std::basic_string<Unit> text;
  std::unique_ptr<typename BasicResultSink<Unit>::Prepared> prepared;
  bool parsed = false;
  bool streamed = false;  // parsed as it is delivered
};

// The free parse of a long piece, delivered to `out` stretch by stretch;
// the codes written counted in `codes`.
template <TextUnit Unit>
void ParseAndDeliver(const Table& table, std::basic_string_view<Unit> piece,
                     BasicResultSink<Unit>& out, std::size_t& codes) {
  std::basic_string<Unit> stretch;
  std::size_t from = 0, copied = 0;  // the input the stretch stands for, and what it holds
  ParseExactlyEach(table, piece, FindByteGroups(piece), {}, [&](const WrittenCode& code) {
    stretch.append(piece.substr(copied, code.begin - copied));
    AppendAscii(stretch, table[code.row].code);
    copied = code.begin + table[code.row].phrase.size();
    ++codes;
    if (copied - from >= kStreamedUnits) {
      out.Append(stretch, copied - from);
      stretch.clear();
      from = copied;
    }
  });
  stretch.append(piece.substr(copied));
  out.Append(stretch, piece.size() - from);
}

// The free parse of `piece`: its result into `slot`, the codes written
// counted in `codes`.
template <TextUnit Unit>
void ParsePiece(const Table& table, const BasicResultSink<Unit>& out, Slot<Unit>& slot,
                std::size_t& codes) {
  const std::vector<WrittenCode> written =
      ParseExactly(table, slot.piece, FindByteGroups(slot.piece));
  slot.text = WithCodes(table, slot.piece, written);
  if (slot.prepared != nullptr) {
    out.Prepare(slot.text, *slot.prepared);
    slot.text = std::basic_string<Unit>();  // what was prepared stands for it
  }
  codes += written.size();
}

template <TextUnit Unit>
void Deliver(const Slot<Unit>& slot, BasicResultSink<Unit>& out) {
  if (slot.prepared != nullptr)
    out.AppendPrepared(slot.piece.size(), *slot.prepared);
  else
    out.Append(slot.text, slot.piece.size());
}

// The text from `begin` on, parsed freely piece by piece and delivered to
// `out` in order; returns the codes written.  The caller's thread (worker
// 0) delivers: the pieces in line as soon as they are parsed, and while
// none is, it parses pieces as the other workers do (delivering from
// whichever worker parsed the next piece in line was slower).  No piece is
// taken more than a window of pieces ahead of the next one to deliver, so
// that the memory needed is bounded by the threads and the piece size.
template <TextUnit Unit>
std::size_t DeliverPieces(const Table& table, const EngineSettings& settings,
                          std::basic_string_view<Unit> str, std::size_t begin,
                          BasicResultSink<Unit>& out) {
  const std::size_t pieceSize = std::clamp<std::size_t>(settings.pieceSize, 1, kMostPieceUnits);
  const std::size_t mostPieces = (str.size() - begin + pieceSize - 1) / pieceSize;
  const auto threads =
      static_cast<unsigned>(std::clamp<std::size_t>(mostPieces, 1, settings.Threads()));

  std::vector<Slot<Unit>> slots(std::size_t{threads} * kPiecesAheadPerThread);
  for (Slot<Unit>& slot : slots) slot.prepared = out.NewPrepared();
  std::vector<std::size_t> codes(threads, 0);
  std::mutex lock;
  // Worker 0 waits for the next piece in line, the others for a free slot.
  std::condition_variable nextParsed, slotFree;
  // Under `lock`: where the next piece starts, the pieces taken and
  // delivered, and whether a worker failed.
  std::size_t cut = begin, taken = 0, delivered = 0;
  bool stopped = false;

  auto run = [&](unsigned worker) {
    std::unique_lock<std::mutex> guard(lock);
    while (!stopped && (cut < str.size() || delivered < taken)) {
      if (worker == 0 && slots[delivered % slots.size()].parsed) {
        // Every piece in line that is parsed, in one go.
        std::size_t parsed = delivered;
        while (parsed < taken && slots[parsed % slots.size()].parsed) ++parsed;
        guard.unlock();
        for (std::size_t k = delivered; k < parsed; ++k) {
          const Slot<Unit>& slot = slots[k % slots.size()];
          if (slot.streamed)
            ParseAndDeliver(table, slot.piece, out, codes[0]);
          else
            Deliver(slot, out);
        }
        guard.lock();
        for (; delivered < parsed; ++delivered) slots[delivered % slots.size()].parsed = false;
        slotFree.notify_all();
      } else if (cut < str.size() && taken < delivered + slots.size()) {
        const std::size_t k = taken++;
        Slot<Unit>& slot = slots[k % slots.size()];
        const std::size_t end = PieceEnd(table, str, cut, pieceSize);
        slot.piece = str.substr(cut, end - cut);
        cut = end;
        if (cut == str.size()) slotFree.notify_all();  // the workers waiting are done
        slot.streamed = slot.piece.size() >= kStreamedUnits;
        if (slot.streamed) {
          slot.parsed = true;  // for worker 0, when its turn comes
          if (k == delivered) nextParsed.notify_one();
          continue;
        }
        guard.unlock();
        ParsePiece(table, out, slot, codes[worker]);
        guard.lock();
        slot.parsed = true;
        if (k == delivered) nextParsed.notify_one();
      } else if (worker != 0 && cut == str.size()) {
        return;
      } else {
        (worker == 0 ? nextParsed : slotFree).wait(guard);
      }
    }
  };
  RunOnThreads(threads, [&](unsigned worker) {
    try {
      run(worker);
    } catch (...) {
      const std::lock_guard<std::mutex> guard(lock);
      stopped = true;
      nextParsed.notify_all();
      slotFree.notify_all();
      throw;
    }
  });
  std::size_t written = 0;
  for (const std::size_t count : codes) written += count;
  return written;
}

}  // namespace

template <TextUnit Unit>
PassSummary CompressLosslessInto(const Table& table, const EngineSettings& settings,
                                 InString& search, std::basic_string_view<Unit> str,
                                 BasicResultSink<Unit>& out) {
  PassSummary summary;
  std::size_t headEnd = 0;
  if (const std::optional<CodeLookalike> last = LastCodeLookalike(table, str)) {
    headEnd = BehindCutUnit(table, str, last->stretch.end);
    RoundTripCodes head = ParseForRoundTrip(table, search, str, headEnd);
    summary.fewestKnown = head.fewest;
    if (head.expandableCode) {
      summary.expandableCode = head.expandableCode;
      return summary;
    }
    out.Append(WithCodes(table, str.substr(0, headEnd), head.codes), headEnd);
    summary.codes = head.codes.size();
  }
  summary.codes += DeliverPieces(table, settings, str, headEnd, out);
  return summary;
}

template PassSummary CompressLosslessInto<char16_t>(const Table&, const EngineSettings&, InString&,
                                                    std::u16string_view, ResultSink&);
template PassSummary CompressLosslessInto<char>(const Table&, const EngineSettings&, InString&,
                                                std::string_view, ByteResultSink&);

}  // namespace morvane

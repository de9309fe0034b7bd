#include "cli/script_text/file_text.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "cli/script_text/block_decoding.h"
#include "text/windows1252.h"
#include "threads/usable_cores.h"
#include "threads/worker_threads.h"

namespace morvane::cli {
namespace {

// A file's bytes read in turn by the threads, a block at a time into a
// slot of their own, and decoded side by side straight into the text.  A
// block's units are counted first; the blocks are placed in the file's
// order, each by whichever thread finds it next in line, its units after
// those of the blocks before it, and then decoded where they go.  What
// the blocks found (their line endings, the first trouble) joins the file
// in the same order.
template <class Unit>
class BlockReader {
 public:
  BlockReader(const ReadMore& more, Encoding encoding, std::size_t expectedBytes,
              std::size_t blockBytes, unsigned threads, bool refuseOutside)
      : more_(more),
        utf8_(encoding == Encoding::Utf8),
        blockBytes_(std::max<std::size_t>(blockBytes, 1)),
        // As many again as there are threads: a thread takes a new block
        // while those it decoded wait to be joined.
        slots_(2 * std::size_t{threads}),
        found_(encoding, refuseOutside) {
    // A break written as LF grows by one unit; most lines are longer than 16.
    // Of a stream whose size is not known, room for a few blocks to start
    // with: room not yet written takes no memory, and each growth copies
    // the text.
    capacity_ = expectedBytes != 0 ? expectedBytes + expectedBytes / 16 + 16
                                   : std::max<std::size_t>(16, 4 * blockBytes_);
    text_ = NewTextRoom<Unit>(capacity_);
  }

  // Run on each thread.
  void Work() {
    try {
      for (Slot* slot; (slot = Take()) != nullptr;) {
        Block& block = slot->block;
        const std::string_view bytes(slot->bytes.get(), block.size);
        block.units = CountUnits<Unit>(bytes, block.end, block.fileStart, utf8_);
        slot->state.store(Slot::kCounted);
        PlaceWhatIsReady();
        if (!WaitUntilPlaced(*slot)) return;
        {
          const Writing writing(*this);
          PrefaultUpTo(block.offset + block.units);
          slot->decoded = DecodeBlock(bytes, block.end, block.fileStart, utf8_,
                                      text_.get() + block.offset, block.units);
        }
        if (slot->decoded.overran) {
          throw std::logic_error("a block decoded into more units than counted");
        } else if (slot->decoded.invalidAt) {
          ReadNoFurtherThan(block.index + kQuotedBytes - 1);
        } else if (slot->decoded.units != block.units) {
          throw std::logic_error("a block decoded into another number of units than counted");
        }
        slot->state.store(Slot::kDecoded);
        JoinWhatIsReady();
      }
    } catch (...) {
      {
        const std::lock_guard lock(slotsLock_);
        abandoned_ = true;
      }
      slotFreed_.notify_all();
      placed_.notify_all();
      throw;
    }
  }

  // The text, once every thread is done.  Throws RefusedText.
  BasicFileText<Unit> Finish() {
    found_.ThrowIfRefused(text_.get());
    ReleaseRoomPast(text_.get(), placedUnits_, capacity_);
    return {BasicTextUnits<Unit>(std::move(text_), placedUnits_), found_.TakeFormat()};
  }

 private:
  struct Block {
    std::size_t index = 0;
    std::size_t size = 0;  // the bytes read into the slot, carried ones first
    std::size_t end = 0;   // those decoded; the rest go on to the next block
    bool fileStart = false;
    std::string head;        // the first bytes read, for a quote that runs on
    std::size_t units = 0;   // counted
    std::size_t offset = 0;  // in the text, once placed
  };

  struct Slot {
    enum State : unsigned char { kFree, kTaken, kCounted, kPlaced, kDecoded };
    std::atomic<State> state = kFree;
    std::unique_ptr<char[]> bytes;
    Block block;
    DecodedBlock decoded;
  };

  // Reads the next block into its slot, once that is free; null when there
  // is no block left to read.
  Slot* Take() {
    const std::lock_guard lock(reading_);
    if (atEnd_ || nextIndex_ > lastIndex_) return nullptr;
    Slot& slot = slots_[nextIndex_ % slots_.size()];
    {
      std::unique_lock slots(slotsLock_);
      slotFreed_.wait(slots, [&] { return slot.state == Slot::kFree || abandoned_; });
      if (abandoned_) return nullptr;
      slot.state = Slot::kTaken;
    }
    if (!slot.bytes)
      slot.bytes = std::make_unique_for_overwrite<char[]>(kCarriedBytes + blockBytes_);
    char* const buffer = slot.bytes.get();
    const std::size_t carried = carried_.size();
    std::memcpy(buffer, carried_.data(), carried);
    std::size_t size = carried;
    // Room for kCarriedBytes more than a block holds the first block's
    // UTF-16 mark, which is read whole.
    const std::size_t wanted =
        carried + std::max(blockBytes_, offset_ == 0 ? kUtf16MarkBytes : std::size_t{0});
    while (size < wanted) {
      const std::size_t got = more_(buffer + size, wanted - size);
      if (got == 0) {
        atEnd_ = true;
        break;
      }
      size += got;
    }
    Block& block = slot.block;
    block.index = nextIndex_++;
    block.size = size;
    block.end = atEnd_ ? size : BlockCut(reinterpret_cast<unsigned char*>(buffer), size, utf8_);
    block.fileStart = offset_ == 0;
    block.head.assign(buffer + carried, std::min(size - carried, kQuotedBytes - 1));
    carried_.assign(buffer + block.end, size - block.end);
    offset_ += block.end;
    return &slot;
  }

  // Once a block holds invalid UTF-8, the blocks past it are read only as
  // far as its quote may need.  Without a lock: the thread that reads may
  // be waiting for this block's slot.
  void ReadNoFurtherThan(std::size_t index) {
    for (std::size_t last = lastIndex_.load();
         index < last && !lastIndex_.compare_exchange_weak(last, index);) {
    }
  }

  // Does `step` for each block next in line that is in `state`, in order,
  // unless another thread is at it; one that it might have missed, come
  // into `state` as it stopped, it does too.  `done` counts the blocks
  // stepped, and only the thread at it touches it.  Once a thread has
  // failed, nothing is done.
  template <class Step>
  void InLine(std::atomic<bool>& busy, std::size_t& done, typename Slot::State state,
              Step step) {
    while (!busy.exchange(true)) {
      std::size_t next = done;
      for (; !abandoned_ && StateOf(next) == state; ++next) step(slots_[next % slots_.size()]);
      done = next;
      busy.store(false);
      if (abandoned_ || StateOf(next) != state) return;
    }
  }

  // Places the counted blocks next in line, each after those before it.
  // The text grows when they need more room than it has.
  void PlaceWhatIsReady() {
    InLine(placing_, placedBlocks_, Slot::kCounted, [this](Slot& slot) {
      if (placedUnits_ + slot.block.units > capacity_) Grow(placedUnits_ + slot.block.units);
      slot.block.offset = placedUnits_;
      placedUnits_ += slot.block.units;
      {
        const std::lock_guard lock(slotsLock_);
        slot.state = Slot::kPlaced;
      }
      placed_.notify_all();
    });
  }
  typename Slot::State StateOf(std::size_t block) const {
    return slots_[block % slots_.size()].state;
  }

  // Whether the block in `slot` is placed, waiting for the thread that
  // places the blocks before it; false once a thread has failed.
  bool WaitUntilPlaced(const Slot& slot) {
    std::unique_lock lock(slotsLock_);
    placed_.wait(lock, [&] { return slot.state == Slot::kPlaced || abandoned_; });
    return !abandoned_;
  }

  // A block decoded into the text, which does not move meanwhile.
  class Writing {
   public:
    explicit Writing(BlockReader& reader) : reader_(reader) {
      std::unique_lock lock(reader_.textLock_);
      reader_.textStill_.wait(lock, [&] { return !reader_.moving_; });
      ++reader_.writing_;
    }
    ~Writing() {
      {
        const std::lock_guard lock(reader_.textLock_);
        --reader_.writing_;
      }
      reader_.textStill_.notify_all();
    }
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;

   private:
    BlockReader& reader_;
  };

  // Room for `units`, and half as many again: the text moves, once the
  // blocks being decoded into it are done, while no other block starts.
  void Grow(std::size_t units) {
    const std::size_t capacity = std::max(units, capacity_ + capacity_ / 2);
    auto grown = NewTextRoom<Unit>(capacity);
    {
      std::unique_lock lock(textLock_);
      moving_ = true;
      textStill_.wait(lock, [&] { return writing_ == 0; });
    }
    std::copy_n(text_.get(), placedUnits_, grown.get());
    text_ = std::move(grown);
    capacity_ = capacity;
    // The copy has made its pages resident.
    prefaulted_ = placedUnits_ * sizeof(Unit) / kPrefaultBytes * kPrefaultBytes;
    {
      const std::lock_guard lock(textLock_);
      moving_ = false;
    }
    textStill_.notify_all();
  }

  // The text's pages up to `units`, in stretches that each thread takes
  // whole, so that the threads seldom fault pages that one page table
  // maps.  No page past the text's room is made resident.
  void PrefaultUpTo(std::size_t units) {
    char* const storage = reinterpret_cast<char*>(text_.get());
    const std::size_t bytes = std::min(units, capacity_) * sizeof(Unit);
    for (std::size_t from = prefaulted_.load(); from + kPrefaultBytes <= bytes;)
      if (prefaulted_.compare_exchange_weak(from, from + kPrefaultBytes)) {
        Prefault(storage + from, kPrefaultBytes);
        from += kPrefaultBytes;
      }
  }

  // Joins the decoded blocks next in line, freeing their slots.
  void JoinWhatIsReady() {
    InLine(joining_, joined_, Slot::kDecoded, [this](Slot& slot) {
      found_.Join(slot.decoded, slot.block.offset, slot.block.head);
      {
        const std::lock_guard lock(slotsLock_);
        slot.state = Slot::kFree;
      }
      slotFreed_.notify_one();
    });
  }

  const ReadMore& more_;
  const bool utf8_;
  const std::size_t blockBytes_;

  std::mutex reading_;  // guards what follows, to the slots
  std::string carried_;
  std::size_t nextIndex_ = 0;
  std::atomic<std::size_t> lastIndex_ = SIZE_MAX;
  std::size_t offset_ = 0;  // in the file, of the next block's first byte
  bool atEnd_ = false;

  std::vector<Slot> slots_;  // block k in slot k modulo their count
  std::mutex slotsLock_;     // for a slot to be taken once it is free, or placed
  std::condition_variable slotFreed_, placed_;
  std::atomic<bool> abandoned_ = false;  // a thread failed

  // The text, and the blocks being decoded into it, which it waits for
  // before it moves.  (Made of a mutex: std::shared_mutex rests on
  // winpthreads' lock under MinGW-w64, with which, run under Wine, a move
  // overwrote blocks as they were decoded.)
  std::mutex textLock_;
  std::condition_variable textStill_;
  std::size_t writing_ = 0;  // under textLock_
  bool moving_ = false;      // under textLock_
  std::unique_ptr<Unit[]> text_;
  std::size_t capacity_ = 0;
  std::atomic<std::size_t> prefaulted_ = 0;  // bytes

  std::atomic<bool> placing_ = false;
  // Touched only by the thread that places.
  std::size_t placedBlocks_ = 0, placedUnits_ = 0;

  std::atomic<bool> joining_ = false;
  // Touched only by the thread that joins.
  std::size_t joined_ = 0;
  JoinedBlocks found_;
};

}  // namespace

template <class Unit>
BasicFileText<Unit> ReadFileText(const ReadMore& more, Encoding encoding,
                                 std::size_t expectedBytes, const TextReading& reading) {
  const unsigned threads = ReadingThreads(reading, expectedBytes);
  BlockReader<Unit> reader(more, encoding, expectedBytes, reading.blockBytes, threads,
                           std::is_same_v<Unit, char> || !reading.keepOutsideWindows1252);
  RunOnThreads(threads, [&](unsigned) { reader.Work(); });
  return reader.Finish();
}

template FileText ReadFileText(const ReadMore&, Encoding, std::size_t, const TextReading&);
template FileBytes ReadFileText(const ReadMore&, Encoding, std::size_t, const TextReading&);

}  // namespace morvane::cli

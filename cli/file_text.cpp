#include "cli/file_text.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cli/block_decoding.h"
#include "threads/usable_cores.h"
#include "threads/worker_threads.h"
#include "text/windows1252.h"

namespace morvane::cli {
namespace {

// Output is handed on once the buffer holds this many bytes.  Past them
// it takes what a stretch's first and last units add (a CR held back and a
// break, or a byte order mark) and a chunk of units encoded at once, each
// unit in at most three bytes (UTF-8; a CR LF takes two bytes or fewer).
constexpr std::size_t kWriteBytes = 128 * 1024;
constexpr std::size_t kMaxUnitBytes = 3;
constexpr std::size_t kChunkUnits = 16 * 1024;
constexpr std::size_t kBufferSlack = 8 + kMaxUnitBytes * (kChunkUnits + 1);

// The part of a stretch that encodes on its own: without a line feed
// first, which may end a CR before the stretch, and a CR last, which a line
// feed after it may end.
std::u16string_view Inner(std::u16string_view stretch) {
  if (!stretch.empty() && stretch.front() == u'\n') stretch.remove_prefix(1);
  if (!stretch.empty() && stretch.back() == u'\r') stretch.remove_suffix(1);
  return stretch;
}

char* PutEnding(char* out, text::LineEnding ending) {
  if (ending != text::LineEnding::Lf) *out++ = '\r';
  if (ending != text::LineEnding::Cr) *out++ = '\n';
  return out;
}

// Writes the run of ASCII units other than CR at the start of `units`,
// sixteen at a time where the processor takes them at once, and returns
// how many it wrote; the units after them are left to the caller.
std::size_t PutPlainAscii(std::u16string_view units, char*& out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i cr = _mm_set1_epi16(u'\r');
  for (; i + 16 <= units.size(); i += 16) {
    const auto* at = reinterpret_cast<const __m128i*>(units.data() + i);
    const __m128i low = _mm_loadu_si128(at), high = _mm_loadu_si128(at + 1);
    const __m128i ascii =
        _mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(low, high), nonAscii), _mm_setzero_si128());
    const __m128i crs = _mm_or_si128(_mm_cmpeq_epi16(low, cr), _mm_cmpeq_epi16(high, cr));
    if (_mm_movemask_epi8(ascii) != 0xFFFF || _mm_movemask_epi8(crs) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
    out += 16;
  }
#else
  (void)units;
  (void)out;
#endif
  return i;
}

// Encodes `units` into `out`, which has room for kMaxUnitBytes a unit, every
// CR LF among them written by `lineBreak`; returns the end of the bytes.
template <typename LineBreak>
char* EncodeUnits(std::u16string_view units, bool utf8, char* out, LineBreak lineBreak) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    i += PutPlainAscii(units.substr(i), out);
    if (i == units.size()) break;
    const char16_t unit = units[i];
    if (unit < 0x80) {
      if (unit == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') {
        out = lineBreak(out);
        ++i;
      } else {
        *out++ = static_cast<char>(unit);
      }
    } else if (!utf8) {
      *out++ = static_cast<char>(*text::UnitToWindows1252(unit));
    } else if (unit < 0x800) {
      *out++ = static_cast<char>(0xC0 | (unit >> 6));
      *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      // Windows-1252 characters are never surrogates.
      *out++ = static_cast<char>(0xE0 | (unit >> 12));
      *out++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return out;
}

// A file's bytes read in turn by the threads, a block at a time into a
// slot of their own, and decoded side by side straight into the text.  A
// block's units are counted first; the blocks are placed in the file's
// order, each by whichever thread finds it next in line, its units after
// those of the blocks before it, and then decoded where they go.  What
// the blocks found (their line endings, the first trouble) joins the file
// in the same order.
class BlockReader {
 public:
  BlockReader(const ReadMore& more, Encoding encoding, std::size_t expectedBytes,
              std::size_t blockBytes, unsigned threads)
      : more_(more),
        utf8_(encoding == Encoding::Utf8),
        blockBytes_(std::max<std::size_t>(blockBytes, 1)),
        // As many again as there are threads: a thread takes a new block
        // while those it decoded wait to be joined.
        slots_(2 * std::size_t{threads}),
        found_(encoding) {
    // A break written as LF grows by one unit; most lines are longer than 16.
    capacity_ = expectedBytes + expectedBytes / 16 + 16;
    text_ = NewTextRoom(capacity_);
  }

  // Run on each thread.
  void Work() {
    try {
      for (Slot* slot; (slot = Take()) != nullptr;) {
        Block& block = slot->block;
        const std::string_view bytes(slot->bytes.get(), block.size);
        block.units = CountUnits(bytes, block.end, block.fileStart, utf8_);
        slot->state.store(Slot::kCounted);
        PlaceWhatIsReady();
        if (!WaitUntilPlaced(*slot)) return;
        {
          const Writing writing(*this);
          PrefaultUpTo(block.offset + block.units);
          slot->decoded =
              DecodeBlock(bytes, block.end, block.fileStart, utf8_, text_.get() + block.offset);
        }
        if (slot->decoded.invalidAt) {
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
  FileText Finish() {
    found_.ThrowIfRefused(text_.get());
    ReleaseRoomPast(text_.get(), placedUnits_, capacity_);
    return {TextUnits(std::move(text_), placedUnits_), found_.TakeFormat()};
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
    if (!slot.bytes) slot.bytes = std::make_unique_for_overwrite<char[]>(kCarriedBytes + blockBytes_);
    char* const buffer = slot.bytes.get();
    const std::size_t carried = carried_.size();
    std::memcpy(buffer, carried_.data(), carried);
    std::size_t size = carried;
    while (size < carried + blockBytes_) {
      const std::size_t got = more_(buffer + size, carried + blockBytes_ - size);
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
  void InLine(std::atomic<bool>& busy, std::size_t& done, Slot::State state, Step step) {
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
  Slot::State StateOf(std::size_t block) const { return slots_[block % slots_.size()].state; }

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
    auto grown = NewTextRoom(capacity);
    {
      std::unique_lock lock(textLock_);
      moving_ = true;
      textStill_.wait(lock, [&] { return writing_ == 0; });
    }
    std::copy_n(text_.get(), placedUnits_, grown.get());
    text_ = std::move(grown);
    capacity_ = capacity;
    // The copy has made its pages resident.
    prefaulted_ = placedUnits_ * sizeof(char16_t) / kPrefaultBytes * kPrefaultBytes;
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
    const std::size_t bytes = std::min(units, capacity_) * sizeof(char16_t);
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
  std::unique_ptr<char16_t[]> text_;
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

FileText ReadFileText(const ReadMore& more, Encoding encoding, std::size_t expectedBytes,
                      const TextReading& reading) {
  const unsigned threads = ReadingThreads(reading, expectedBytes);
  BlockReader reader(more, encoding, expectedBytes, reading.blockBytes, threads);
  RunOnThreads(threads, [&](unsigned) { reader.Work(); });
  return reader.Finish();
}

FileText ReadFileText(std::string_view bytes, Encoding encoding, const TextReading& reading) {
  return ReadFileText(
      [bytes](char* into, std::size_t size, std::uint64_t offset) {
        const std::string_view from = bytes.substr(std::min<std::uint64_t>(offset, bytes.size()));
        size = std::min(size, from.size());
        std::memcpy(into, from.data(), size);
        return size;
      },
      bytes.size(), encoding, reading);
}

TextWriter::TextWriter(const FileFormat& format, std::function<void(std::string_view)> write)
    : TextWriter(format, [write = std::move(write)](std::string& buffer, std::size_t used) {
        write(std::string_view(buffer.data(), used));
      }) {}

std::size_t TextWriter::BufferSize() {
  return kWriteBytes + kBufferSlack;
}

TextWriter::TextWriter(const FileFormat& format, HandOnBuffer handOn)
    : format_(format),
      commonest_(format.lineEndings.commonest()),
      handOn_(std::move(handOn)),
      endings_(format.lineEndings),
      buffer_(BufferSize(), '\0') {
  if (format_.encoding == Encoding::Utf8 && format_.byteOrderMark)
    for (const char byte : kByteOrderMark) Put(byte);
}

char* TextWriter::Break(char* out) {
  text::LineEnding ending = text::LineEnding::CrLf;
  endings_.Next(ending);
  return PutEnding(out, ending);
}

void TextWriter::HandOn() {
  handOn_(buffer_, used_);
  used_ = 0;
}

void TextWriter::Enter(bool lineFeedFirst) {
  if (lineFeedFirst) {
    if (pendingCr_)
      used_ = static_cast<std::size_t>(Break(buffer_.data() + used_) - buffer_.data());
    else
      Put('\n');
  } else if (pendingCr_) {
    Put('\r');
  }
  pendingCr_ = false;
}

void TextWriter::Leave(bool carriageReturnLast) {
  pendingCr_ = carriageReturnLast;
  if (used_ >= kWriteBytes) HandOn();
}

void TextWriter::WriteInner(std::u16string_view inner) {
  const bool utf8 = format_.encoding == Encoding::Utf8;
  while (!inner.empty()) {
    if (used_ >= kWriteBytes) HandOn();
    std::size_t units = std::min(inner.size(), kChunkUnits);
    // A CR LF stays in one chunk.
    if (units < inner.size() && inner[units - 1] == u'\r') ++units;
    char* const end = EncodeUnits(inner.substr(0, units), utf8, buffer_.data() + used_,
                                  [this](char* out) { return Break(out); });
    used_ = static_cast<std::size_t>(end - buffer_.data());
    inner.remove_prefix(units);
  }
}

void TextWriter::Write(std::u16string_view stretch) {
  if (stretch.empty()) return;
  Enter(stretch.front() == u'\n');
  WriteInner(Inner(stretch));
  Leave(stretch.back() == u'\r');
}

void TextWriter::Prepare(std::u16string_view stretch, Prepared& into) const {
  into.size = 0;
  into.lineBreaks = 0;
  into.units = stretch.size();
  into.lineFeedFirst = !stretch.empty() && stretch.front() == u'\n';
  into.carriageReturnLast = !stretch.empty() && stretch.back() == u'\r';
  if (format_.lineEndings.mixed()) into.stretch = stretch;
  const std::u16string_view inner = Inner(stretch);
  const bool utf8 = format_.encoding == Encoding::Utf8;
  // Windows-1252 takes a byte a unit, or fewer (a CR LF as LF).
  const std::size_t room = (utf8 ? kMaxUnitBytes : 1) * inner.size();
  if (into.roomSize < room) {
    into.roomSize = room;
    into.room = std::make_unique_for_overwrite<char[]>(into.roomSize);
  }
  char* const begin = into.room.get();
  char* const end = EncodeUnits(inner, utf8, begin, [&](char* out) {
    ++into.lineBreaks;
    return PutEnding(out, commonest_);
  });
  into.size = static_cast<std::size_t>(end - begin);
}

void TextWriter::Write(const Prepared& prepared) {
  if (prepared.units == 0) return;
  Enter(prepared.lineFeedFirst);
  if (!endings_.SkipAlike(prepared.lineBreaks, commonest_)) {
    // Every break ends alike where the stretch is not kept, so only more
    // breaks than the file had can get here.
    if (!format_.lineEndings.mixed()) throw std::logic_error("the text gained line breaks");
    WriteInner(Inner(prepared.stretch));
  } else {
    // A stretch of a lone break leaves its room unmade.  A longer one than
    // the buffer takes goes through it a buffer at a time.
    for (std::string_view bytes = prepared.bytes(); !bytes.empty();) {
      if (used_ >= kWriteBytes) HandOn();
      const std::size_t part = std::min(bytes.size(), buffer_.size() - used_);
      std::memcpy(buffer_.data() + used_, bytes.data(), part);
      used_ += part;
      bytes.remove_prefix(part);
    }
  }
  Leave(prepared.carriageReturnLast);
}

void TextWriter::Finish() {
  if (pendingCr_) Put('\r');
  pendingCr_ = false;
  text::LineEnding unused;
  if (endings_.Next(unused)) throw std::logic_error("the text lost line breaks");
  if (used_ != 0) HandOn();
}

void WriteFileText(std::u16string_view text, const FileFormat& format,
                   const std::function<void(std::string_view)>& write) {
  TextWriter writer(format, write);
  writer.Write(text);
  writer.Finish();
}

}  // namespace morvane::cli

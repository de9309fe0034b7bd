#include "cli/file_text.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "coding/one_scan/usable_cores.h"
#include "coding/one_scan/worker_threads.h"
#include "text/utf8.h"
#include "text/windows1252.h"

namespace morvane::cli {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Output is handed on once the buffer holds this many bytes.  Past them
// it takes what a stretch's first and last units add (a CR held back and a
// break, or a byte order mark) and a chunk of units encoded at once, each
// unit in at most three bytes (UTF-8; a CR LF takes two bytes or fewer).
constexpr std::size_t kWriteBytes = 128 * 1024;
constexpr std::size_t kMaxUnitBytes = 3;
constexpr std::size_t kChunkUnits = 16 * 1024;
constexpr std::size_t kBufferSlack = 8 + kMaxUnitBytes * (kChunkUnits + 1);

// The invalid sequence quoted in a refusal: its first byte and at most
// three continuation bytes after it.
constexpr std::size_t kQuotedBytes = 4;

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

std::string HexBytes(std::string_view bytes) {
  std::string hex;
  for (const char byte : bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(byte));
    if (!hex.empty()) hex += ' ';
    hex += digits;
  }
  return hex;
}

// The length of the sequence that a lead byte from 0xC2 to 0xF4 starts.
std::size_t SequenceLength(unsigned char lead) {
  return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

enum class Sequence { Complete, CutShort, Invalid };

// The UTF-8 sequence that starts with the byte `at[0]`, at least 0x80, of
// `size` bytes: overlong forms, surrogates and code points past U+10FFFF
// are invalid, and so is a sequence that ends before it is complete.
Sequence DecodeSequence(const unsigned char* at, std::size_t size, char32_t& point,
                        std::size_t& length) {
  const unsigned char lead = at[0];
  if (lead < 0xC2 || lead > 0xF4) return Sequence::Invalid;
  length = SequenceLength(lead);
  point = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if (k == size) return Sequence::CutShort;
    const unsigned char next = at[k];
    if (!IsContinuation(next)) return Sequence::Invalid;
    if (k == 1 && ((lead == 0xE0 && next < 0xA0) || (lead == 0xED && next > 0x9F) ||
                   (lead == 0xF0 && next < 0x90) || (lead == 0xF4 && next > 0x8F)))
      return Sequence::Invalid;
    point = (point << 6) | (next & 0x3F);
  }
  return Sequence::Complete;
}

// The end of the run of printable ASCII bytes (the units they read as,
// with nothing to check) in `bytes` from `from` on, up to `size`: looked
// for eight bytes at a time, as most script text is such a run between
// line breaks.
std::size_t PrintableAsciiEnd(const unsigned char* bytes, std::size_t from, std::size_t size) {
  std::size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kLows = 0x0101010101010101, kHighs = 0x8080808080808080;
    for (; i + 8 <= size; i += 8) {
      std::uint64_t eight;
      std::memcpy(&eight, bytes + i, sizeof eight);
      // Flags each byte of 0x80 or more, and each one below 0x20; the
      // lowest flag is the first such byte, those above it may be false.
      const std::uint64_t flagged = (eight | ((eight - kLows * 0x20) & ~eight)) & kHighs;
      if (flagged != 0) return i + static_cast<std::size_t>(std::countr_zero(flagged)) / 8;
    }
  }
  while (i < size && bytes[i] >= 0x20 && bytes[i] < 0x80) ++i;
  return i;
}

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

// A block may leave to the next one, at its end, the start of a UTF-8
// sequence cut short (three bytes at most) or a CR.
constexpr std::size_t kCarriedBytes = 3;

// Where the decoding of `size` bytes, not the file's last, stops, so that
// the next block starts where a character or a line break does: before a
// CR at their end, which a line feed after them may join, or before a
// sequence whose lead byte stands too near their end to be complete.
std::size_t BlockCut(const unsigned char* bytes, std::size_t size, bool utf8) {
  if (size > 0 && bytes[size - 1] == '\r') return size - 1;
  if (!utf8) return size;
  for (std::size_t back = 1; back <= std::min(kCarriedBytes, size); ++back) {
    const unsigned char byte = bytes[size - back];
    if (IsContinuation(byte)) continue;
    return byte >= 0xC2 && byte <= 0xF4 && SequenceLength(byte) > back ? size - back : size;
  }
  return size;
}

// A block's bytes decoded: its units, their line endings, and the first
// of each trouble in it, at the unit where it starts.
struct DecodedBlock {
  std::size_t units = 0;
  text::LineEndings lineEndings;
  bool byteOrderMark = false;
  std::optional<std::size_t> invalidAt;
  std::string invalidBytes;  // from the invalid byte on, as far as the block goes
  std::optional<std::pair<std::size_t, char32_t>> outside;  // the first non-Windows-1252
};

// Decodes the bytes before `end` into `out`, which has room for the units
// CountUnits gives.  The bytes past `end` are looked at only to end a
// sequence or a CR LF that starts before it; BlockCut leaves none that
// needs more, but at the file's end, where what is cut short is invalid.
// Decoding stops at invalid UTF-8.
DecodedBlock DecodeBlock(std::string_view bytes, std::size_t end, bool fileStart, bool utf8,
                         char16_t* out) {
  DecodedBlock block;
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  char16_t* next = out;
  auto lineBreak = [&](text::LineEnding ending) {
    block.lineEndings.Add(ending);
    *next++ = u'\r';
    *next++ = u'\n';
  };
  std::size_t i = 0;
  if (utf8 && fileStart && bytes.substr(0, end).starts_with(kByteOrderMark)) {
    block.byteOrderMark = true;
    i = kByteOrderMark.size();
  }
  while (i < end) {
    const unsigned char byte = at[i];
    if (byte >= 0x20 && byte < 0x80) {
      const std::size_t run = PrintableAsciiEnd(at, i + 1, end);
      next = std::copy(at + i, at + run, next);
      i = run;
    } else if (byte == '\n') {
      lineBreak(text::LineEnding::Lf);
      ++i;
    } else if (byte == '\r') {
      const bool pair = i + 1 < size && at[i + 1] == '\n';
      lineBreak(pair ? text::LineEnding::CrLf : text::LineEnding::Cr);
      i += pair ? 2 : 1;
    } else if (byte < 0x80 || !utf8) {
      *next++ = text::Windows1252ToUnit(byte);
      ++i;
    } else {
      char32_t point = 0;
      std::size_t length = 0;
      if (DecodeSequence(at + i, size - i, point, length) != Sequence::Complete) {
        block.invalidAt = static_cast<std::size_t>(next - out);
        block.invalidBytes = bytes.substr(i, kQuotedBytes);
        break;
      }
      if (!block.outside &&
          (point >= 0x10000 || !text::IsWindows1252(static_cast<char16_t>(point))))
        block.outside.emplace(static_cast<std::size_t>(next - out), point);
      i += length;
      if (point >= 0x10000) {
        *next++ = static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
        *next++ = static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
      } else {
        *next++ = static_cast<char16_t>(point);
      }
    }
  }
  block.units = static_cast<std::size_t>(next - out);
  return block;
}

// The units that DecodeBlock makes of the bytes before `end` when they are
// valid, counted before they are decoded, so that each block's units go
// straight to their place in the text: a character or a line break ending
// there counts at its first byte, a line break as two (CR LF), a character
// past U+FFFF as two (a surrogate pair).  For bytes that are not valid, no
// fewer than it decodes before it stops.
std::size_t CountUnits(std::string_view bytes, std::size_t end, bool fileStart, bool utf8) {
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0, units = 0;
  if (utf8 && fileStart && bytes.substr(0, end).starts_with(kByteOrderMark))
    i = kByteOrderMark.size();
  while (i < end) {
    const unsigned char byte = at[i];
    if (byte >= 0x20 && byte < 0x80) {
      const std::size_t run = PrintableAsciiEnd(at, i + 1, end);
      units += run - i;
      i = run;
    } else if (byte == '\n' || byte == '\r') {
      units += 2;
      i += byte == '\r' && i + 1 < bytes.size() && at[i + 1] == '\n' ? 2 : 1;
    } else {
      units += !utf8 || byte < 0x80 ? 1 : IsContinuation(byte) ? 0 : byte >= 0xF0 ? 2 : 1;
      ++i;
    }
  }
  return units;
}

// Makes the pages of `bytes` bytes from `begin` resident and writable at
// once, ahead of the blocks decoded into them, which would otherwise take
// a page fault each, several threads at a time in the pages that one page
// table maps.  Their contents stay as they are, as other threads may be
// writing there; where the system cannot, nothing is done.
void Prefault(char* begin, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  static const auto kPage = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // Whole pages, the first one possibly shared with what lies before it,
  // no page past the end.
  const auto first = reinterpret_cast<std::uintptr_t>(begin) & ~(kPage - 1);
  const auto last = (reinterpret_cast<std::uintptr_t>(begin) + bytes) & ~(kPage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)begin;
  (void)bytes;
#endif
}

// The text is made resident ahead in stretches of this many bytes: as many
// as a page table maps on x86-64, and as a huge page holds.
constexpr std::size_t kPrefaultBytes = std::size_t{2} << 20;

// Room for the text of a file.  Where the system lets a program ask for
// huge pages, they are asked for: a large text then takes one page fault,
// and later one release, for every 2 MB instead of every 4 KB, which on a
// file of hundreds of megabytes is a sixth of the run.
std::unique_ptr<char16_t[]> NewTextRoom(std::size_t units) {
  auto room = std::make_unique_for_overwrite<char16_t[]>(units);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only the huge pages wholly inside the room.
  const auto begin = reinterpret_cast<std::uintptr_t>(room.get());
  const auto first = (begin + kPrefaultBytes - 1) & ~(kPrefaultBytes - 1);
  const auto last = (begin + units * sizeof(char16_t)) & ~(kPrefaultBytes - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
  return room;
}

// Gives back the pages of a text's room wholly past its first `used`
// units.  A huge page that the text ends in was made resident whole; the
// part past the text goes, before the passes need memory of their own.
void ReleaseRoomPast(char16_t* room, std::size_t used, std::size_t capacity) {
#if defined(__linux__)
  static const auto kPage = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto first = (reinterpret_cast<std::uintptr_t>(room + used) + kPage - 1) & ~(kPage - 1);
  const auto last = reinterpret_cast<std::uintptr_t>(room + capacity) & ~(kPage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#else
  (void)room;
  (void)used;
  (void)capacity;
#endif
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
        slots_(2 * std::size_t{threads}) {
    format_.encoding = encoding;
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
    if (invalid_) {
      std::size_t quoted = 1;
      while (quoted < invalid_->bytes.size() &&
             IsContinuation(static_cast<unsigned char>(invalid_->bytes[quoted])))
        ++quoted;
      throw RefusedText(text::LineColumnInUtf16(Decoded(invalid_->at), invalid_->at),
                        "invalid UTF-8: bytes " + HexBytes(invalid_->bytes.substr(0, quoted)));
    }
    if (outside_) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(outside_->second));
      throw RefusedText(text::LineColumnInUtf16(Decoded(outside_->first), outside_->first),
                        "character " + std::string(name) + " is not in Windows-1252");
    }
    ReleaseRoomPast(text_.get(), placedUnits_, capacity_);
    return {TextUnits(std::move(text_), placedUnits_), std::move(format_)};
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

  struct Invalid {
    std::size_t at = 0;  // in the text
    std::string bytes;
  };

  // The text up to `units`, all of it decoded.
  std::u16string_view Decoded(std::size_t units) const { return {text_.get(), units}; }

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
      Join(slot);
      {
        const std::lock_guard lock(slotsLock_);
        slot.state = Slot::kFree;
      }
      slotFreed_.notify_one();
    });
  }

  // Adds what a decoded block found to the file's.
  void Join(const Slot& slot) {
    const DecodedBlock& decoded = slot.decoded;
    if (invalid_) {
      if (invalid_->bytes.size() < kQuotedBytes)
        invalid_->bytes += slot.block.head.substr(0, kQuotedBytes - invalid_->bytes.size());
      return;
    }
    const std::size_t at = slot.block.offset;
    format_.lineEndings.Append(decoded.lineEndings);
    if (decoded.byteOrderMark) format_.byteOrderMark = true;
    if (decoded.outside && !outside_)
      outside_.emplace(at + decoded.outside->first, decoded.outside->second);
    if (decoded.invalidAt) invalid_ = Invalid{at + *decoded.invalidAt, decoded.invalidBytes};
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
  FileFormat format_;
  std::optional<Invalid> invalid_;
  std::optional<std::pair<std::size_t, char32_t>> outside_;
};

}  // namespace

FileText ReadFileText(const ReadMore& more, Encoding encoding, std::size_t expectedBytes,
                      const TextReading& reading) {
  unsigned threads = reading.threads != 0 ? reading.threads : UsableCores();
  // A thread for every few blocks of a file whose size is known, at most:
  // more would cost more to start than they save.
  constexpr std::size_t kLeastBlocksForEachThread = 16;
  if (expectedBytes != 0)
    threads = static_cast<unsigned>(std::min<std::size_t>(
        threads,
        expectedBytes / (kLeastBlocksForEachThread * std::max<std::size_t>(reading.blockBytes, 1)) +
            1));
  BlockReader reader(more, encoding, expectedBytes, reading.blockBytes, threads);
  RunOnThreads(threads, [&](unsigned) { reader.Work(); });
  return reader.Finish();
}

FileText ReadFileText(std::string_view bytes, Encoding encoding, const TextReading& reading) {
  return ReadFileText(
      [&bytes](char* into, std::size_t size) {
        size = std::min(size, bytes.size());
        std::memcpy(into, bytes.data(), size);
        bytes.remove_prefix(size);
        return size;
      },
      encoding, bytes.size(), reading);
}

TextWriter::TextWriter(const FileFormat& format, std::function<void(std::string_view)> write)
    : format_(format),
      commonest_(format.lineEndings.commonest()),
      write_(std::move(write)),
      endings_(format.lineEndings),
      buffer_(kWriteBytes + kBufferSlack, '\0') {
  if (format_.encoding == Encoding::Utf8 && format_.byteOrderMark)
    for (const char byte : kByteOrderMark) Put(byte);
}

char* TextWriter::Break(char* out) {
  text::LineEnding ending = text::LineEnding::CrLf;
  endings_.Next(ending);
  return PutEnding(out, ending);
}

void TextWriter::HandOn() {
  write_(std::string_view(buffer_.data(), used_));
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
  } else if (used_ + prepared.size <= buffer_.size()) {
    // A stretch of a lone break leaves its room unmade.
    if (prepared.size != 0) std::memcpy(buffer_.data() + used_, prepared.room.get(), prepared.size);
    used_ += prepared.size;
  } else {
    HandOn();
    write_(prepared.bytes());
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

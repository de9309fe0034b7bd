#include "cli/script_text/segment_reading.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "cli/files/file_failure.h"
#include "cli/script_text/block_decoding.h"
#include "threads/worker_threads.h"

namespace morvane::cli {

namespace {

// The blocks a segment is decoded in, side by side.
constexpr std::size_t kDecodedBlockBytes = std::size_t{256} << 10;

struct Block {
  std::size_t begin = 0, end = 0;  // in the segment's bytes
  std::size_t units = 0, offset = 0;
  DecodedBlock decoded;
};

}  // namespace

template <class Unit>
Unit* BasicUnitRoom<Unit>::Grow(std::size_t more) {
  if (size_ + more > capacity_ || units_ == nullptr) {
    // Half as much again, so that a text without a place to end a segment
    // is moved a few times only.
    const std::size_t capacity =
        std::max({size_ + more, capacity_ + capacity_ / 2, std::size_t{1}});
    auto units = std::make_unique_for_overwrite<Unit[]>(capacity);
    if (size_ != 0) std::memcpy(units.get(), units_.get(), size_ * sizeof(Unit));
    units_ = std::move(units);
    capacity_ = capacity;
  }
  Unit* const at = units_.get() + size_;
  size_ += more;
  return at;
}

template <class Unit>
void BasicUnitRoom<Unit>::DropFront(std::size_t count) {
  count = std::min(count, size_);
  if (count == 0) return;
  std::memmove(units_.get(), units_.get() + count, (size_ - count) * sizeof(Unit));
  size_ -= count;
}

template class BasicUnitRoom<char16_t>;
template class BasicUnitRoom<char>;

template <class Unit>
DecodedSegment DecodeSegment(const SegmentBytes& segment, Encoding encoding, unsigned threads,
                             BasicUnitRoom<Unit>& text) {
  const bool utf8 = encoding == Encoding::Utf8;
  const std::string_view bytes = segment.view();
  const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
  // A block ends where one that ended at its nominal end would stop, from
  // the bytes just before it, as a file read from its positions is cut.
  std::vector<Block> blocks;
  for (std::size_t begin = 0; begin < segment.end || blocks.empty();) {
    std::size_t end = segment.end;
    if (begin + kDecodedBlockBytes + kCarriedBytes < segment.end) {
      const std::size_t nominal = begin + kDecodedBlockBytes;
      end = nominal - kCarriedBytes + BlockCut(raw + nominal - kCarriedBytes, kCarriedBytes, utf8);
    }
    Block& block = blocks.emplace_back();
    block.begin = begin;
    block.end = end;
    begin = end;
  }
  const bool fileStart = segment.fileStart;
  auto eachBlock = [&](auto step) {
    std::atomic<std::size_t> next{0};
    RunOnThreads(static_cast<unsigned>(std::min<std::size_t>(std::max(threads, 1u), blocks.size())),
                 [&](unsigned) {
                   for (std::size_t k; (k = next.fetch_add(1)) < blocks.size();) step(k);
                 });
  };
  eachBlock([&](std::size_t k) {
    Block& block = blocks[k];
    block.units =
        CountUnits<Unit>(bytes.substr(block.begin), block.end - block.begin, fileStart && k == 0,
                         utf8);
  });
  std::size_t units = 0;
  for (Block& block : blocks) {
    block.offset = units;
    units += block.units;
  }
  Unit* const room = text.Grow(units);
  eachBlock([&](std::size_t k) {
    Block& block = blocks[k];
    const std::size_t size = block.end - block.begin;
    if constexpr (std::is_same_v<Unit, char>)
      if (!utf8 && !(fileStart && k == 0) && block.units == size) {
        std::memcpy(room + block.offset, bytes.data() + block.begin, size);
        if (DecodeOwnText({room + block.offset, size}, block.decoded)) return;
      }
    block.decoded = DecodeBlock(bytes.substr(block.begin), size, fileStart && k == 0, utf8,
                                room + block.offset, block.units);
  });
  DecodedSegment decoded;
  decoded.byteOrderMark = blocks.front().decoded.byteOrderMark;
  for (const Block& block : blocks) {
    const DecodedBlock& d = block.decoded;
    decoded.trouble = decoded.trouble || d.invalidAt.has_value() || d.outside.has_value() ||
                      d.overran || d.units != block.units;
    decoded.lineEndings.Append(d.lineEndings);
  }
  return decoded;
}

bool HoldsTrouble(const SegmentBytes& segment, Encoding encoding, unsigned threads,
                  ByteRoom& room) {
  if (encoding == Encoding::Utf8) {
    room.Clear();
    return DecodeSegment(segment, encoding, threads, room).trouble;
  }
  // The mark is looked for in all the bytes read, as the first block's
  // decoding looks past its end.
  const std::string_view bytes = segment.view();
  return (segment.fileStart && IsUtf16Mark(bytes)) ||
         std::memchr(bytes.data(), '\0', segment.end) != nullptr;
}

template DecodedSegment DecodeSegment(const SegmentBytes&, Encoding, unsigned, UnitRoom&);
template DecodedSegment DecodeSegment(const SegmentBytes&, Encoding, unsigned, ByteRoom&);

SegmentReader::SegmentReader(ReadNext next, Encoding encoding, std::size_t segmentBytes)
    : next_(std::move(next)),
      utf8_(encoding == Encoding::Utf8),
      // The first segment sees a UTF-16 mark whole, and every segment
      // ends a sequence or a CR LF that the one before carried over.
      segmentBytes_(std::max(segmentBytes, kUtf16MarkBytes + kCarriedBytes + 1)) {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // Read on the caller's thread, each segment when it is asked for.
  }
}

SegmentReader::~SegmentReader() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard guard(lock_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void SegmentReader::Next(SegmentBytes& segment) {
  if (!thread_.joinable()) return Read(segment);
  std::unique_lock guard(lock_);
  changed_.wait(guard, [&] { return full_ || failure_ != nullptr; });
  if (!full_) std::rethrow_exception(failure_);
  std::swap(segment, ready_);
  full_ = false;
  changed_.notify_all();
}

void SegmentReader::Run() {
  SegmentBytes made;
  try {
    for (bool last = false; !last;) {
      Read(made);
      last = made.last;
      std::unique_lock guard(lock_);
      changed_.wait(guard, [&] { return !full_ || stop_; });
      if (stop_) return;
      std::swap(made, ready_);
      full_ = true;
      changed_.notify_all();
    }
  } catch (...) {
    const std::lock_guard guard(lock_);
    failure_ = std::current_exception();
    changed_.notify_all();
  }
}

void SegmentReader::Read(SegmentBytes& into) {
  // The room grows as the reads fill it, from a little past what was
  // carried, so that a short input does not have a whole segment's room
  // zeroed; a long one's grows once, in the first segment, and is reused.
  constexpr std::size_t kFirstRoom = std::size_t{64} << 10;
  const std::size_t full = segmentBytes_ + carried_.size();
  into.bytes.resize(std::min(full, std::max(into.bytes.size(), carried_.size() + kFirstRoom)));
  std::memcpy(into.bytes.data(), carried_.data(), carried_.size());
  std::size_t size = carried_.size();
  while (size < full && !ended_) {
    if (size == into.bytes.size()) into.bytes.resize(std::min(full, 2 * size));
    const std::size_t room = std::min(full, into.bytes.size()) - size;
    const std::size_t got = next_(into.bytes.data() + size, room);
    if (got == 0) ended_ = true;
    size += got;
  }
  const auto* raw = reinterpret_cast<const unsigned char*>(into.bytes.data());
  into.size = size;
  into.end = ended_ ? size : BlockCut(raw, size, utf8_);
  into.fileStart = fileStart_;
  into.last = ended_;
  carried_.assign(into.bytes.data() + into.end, size - into.end);
  fileStart_ = false;
}

KeptBytes::KeptBytes() : file_(std::tmpfile()) {}

KeptBytes::~KeptBytes() {
  if (file_ != nullptr) std::fclose(file_);
}

void KeptBytes::Keep(std::string_view bytes) {
  // Bytes go to memory once the file has failed to take some, so that
  // they stay in order.
  if (file_ != nullptr && held_.empty() &&
      std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size()) {
    inFile_ += bytes.size();
    return;
  }
  // What the file took of a short write is past inFile_, and never read.
  held_.append(bytes);
}

ReadNext KeptBytes::ReadAgain(ReadNext rest) {
  if (file_ != nullptr && (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0))
    throw Failure("cannot read again the input kept aside");
  return [this, rest = std::move(rest), fromFile = std::size_t{0}, fromMemory = std::size_t{0}](
             char* into, std::size_t size) mutable -> std::size_t {
    if (fromFile < inFile_) {
      const std::size_t want = std::min(size, inFile_ - fromFile);
      const std::size_t got = std::fread(into, 1, want, file_);
      if (got != want) throw Failure("cannot read again the input kept aside");
      fromFile += got;
      return got;
    }
    if (fromMemory < held_.size()) {
      const std::size_t got = std::min(size, held_.size() - fromMemory);
      std::memcpy(into, held_.data() + fromMemory, got);
      fromMemory += got;
      return got;
    }
    return rest(into, size);
  };
}

FileAtPositions KeptBytes::AsFile() {
  FileAtPositions file;
  file.readAt = [this](char* into, std::size_t size, std::uint64_t offset) -> std::size_t {
    const std::lock_guard guard(reading_);
    if (offset >= inFile_) return 0;
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, inFile_ - offset));
#if defined(_WIN32)
    const bool placed = _fseeki64(file_, static_cast<long long>(offset), SEEK_SET) == 0;
#else
    const bool placed = fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
    if (std::fflush(file_) != 0 || !placed || std::fread(into, 1, want, file_) != want)
      throw Failure("cannot read again the input kept aside");
    return want;
  };
  file.unchanged = [] { return true; };
  return file;
}

}  // namespace morvane::cli

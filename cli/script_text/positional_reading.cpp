// A regular file's text, read from the file's positions on every thread
// at once, in two rounds over its blocks: the first counts each block's
// units, so that the second decodes each block straight into its place,
// whatever the order in which the threads come to them.  No thread waits
// for another, and a block's bytes are read twice, which costs less than
// the waiting would.  The second round checks each block's bytes against
// the first round's checksum of them before it decodes them, and decodes
// no further than the room counted: a file that a writer changes between
// the rounds is refused, never read half old and half new, and never
// written past its room.
#include "cli/script_text/positional_reading.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "cli/script_text/block_decoding.h"
#include "threads/usable_cores.h"
#include "threads/worker_threads.h"

namespace morvane::cli {
namespace {

// A thread takes this many blocks one after another, so that the text it
// decodes them into is one stretch, made resident at once.
constexpr std::size_t kBlocksForEachTake = 16;

template <class Unit>
class PositionalReader {
 public:
  PositionalReader(const ReadAt& readAt, std::size_t fileBytes, Encoding encoding,
                   std::size_t blockBytes, bool refuseOutside)
      : readAt_(readAt),
        fileBytes_(fileBytes),
        utf8_(encoding == Encoding::Utf8),
        blockBytes_(std::max<std::size_t>(blockBytes, 1)),
        blocks_((fileBytes + blockBytes_ - 1) / blockBytes_),
        found_(encoding, refuseOutside) {}

  BasicFileText<Unit> Read(unsigned threads) {
    RunRound(threads, [this](std::size_t k, std::vector<char>& buffer) { Count(k, buffer); });
    if (HoldsMore()) NotAsLongAsTold();
    std::size_t units = 0;
    for (std::size_t k = 0; k < blocks_.size(); ++k) {
      if (k + 1 < blocks_.size() && blocks_[k].end != blocks_[k + 1].begin) Changed();
      blocks_[k].offset = units;
      units += blocks_[k].units;
    }
    text_ = NewTextRoom<Unit>(units);
    RunRound(threads, [this](std::size_t k, std::vector<char>& buffer) { Decode(k, buffer); });
    if (HoldsMore()) Changed();
    for (Block& block : blocks_) {
      found_.Join(block.decoded, block.offset);
      block.decoded = {};
    }
    found_.ThrowIfRefused(text_.get());
    return {BasicTextUnits<Unit>(std::move(text_), units), found_.TakeFormat()};
  }

 private:
  struct Block {
    std::size_t begin = 0, end = 0;  // in the file, where the block's decoding starts and stops
    std::size_t units = 0;           // counted
    std::uint64_t checksum = 0;      // of the bytes counted
    std::uint64_t ownChecksum = 0;   // of those from its start to its end, to read them straight
    std::size_t offset = 0;          // in the text
    DecodedBlock decoded;
  };

  // The bytes that block `k` decodes, with those past its end that its
  // last character or line break may need: read into `buffer` from a few
  // bytes before its nominal start, which tell where it starts (BlockCut),
  // as those before its nominal end tell where it ends.  All that was
  // read is in `buffer`.  A file that ends early calls `early`.
  template <class Early>
  std::string_view ReadBlock(std::size_t k, std::vector<char>& buffer, std::size_t& begin,
                             std::size_t& end, Early early) const {
    const std::size_t nominalBegin = k * blockBytes_;
    const std::size_t nominalEnd = std::min(fileBytes_, nominalBegin + blockBytes_);
    const std::size_t from = nominalBegin - std::min(nominalBegin, kCarriedBytes);
    const std::size_t to = std::min(fileBytes_, nominalEnd + kQuotedBytes);
    buffer.resize(to - from);
    for (std::size_t got = 0; got < buffer.size();) {
      const std::size_t more = readAt_(buffer.data() + got, buffer.size() - got, from + got);
      if (more == 0) early();
      got += more;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    // The cut at a nominal position, from the bytes just before it.
    auto cut = [&](std::size_t nominal) {
      if (nominal == 0 || nominal == fileBytes_) return nominal;
      const std::size_t before = std::min(nominal, kCarriedBytes);
      return nominal - before + BlockCut(bytes + (nominal - before - from), before, utf8_);
    };
    begin = cut(nominalBegin);
    end = cut(nominalEnd);
    if (end < begin) Changed();
    return std::string_view(buffer.data(), buffer.size()).substr(begin - from);
  }

  void Count(std::size_t k, std::vector<char>& buffer) {
    Block& block = blocks_[k];
    const std::string_view bytes = ReadBlock(k, buffer, block.begin, block.end, NotAsLongAsTold);
    block.checksum = Checksum({buffer.data(), buffer.size()});
    block.units = CountUnits<Unit>(bytes, block.end - block.begin, block.begin == 0, utf8_);
    if (ReadsStraight(block))
      block.ownChecksum = Checksum(bytes.substr(0, block.end - block.begin));
  }

  // Whether the block is its own text: Windows-1252 read into bytes, with
  // no break to write as CR LF, so that each byte is its unit.  Not the
  // first, where a UTF-16 mark is looked for past its end.
  bool ReadsStraight(const Block& block) const {
    return std::is_same_v<Unit, char> && !utf8_ && block.begin > 0 &&
           block.units == block.end - block.begin;
  }

  // Reads a block that is its own text straight into its place, where
  // only a NUL, which stops the decoding, is looked for and the breaks
  // counted: false, with nothing decoded, where it holds one.
  bool ReadStraight(Block& block) {
    const std::size_t size = block.end - block.begin;
    char* const into = reinterpret_cast<char*>(text_.get() + block.offset);
    for (std::size_t got = 0; got < size;) {
      const std::size_t more = readAt_(into + got, size - got, block.begin + got);
      if (more == 0) Changed();
      got += more;
    }
    if (Checksum({into, size}) != block.ownChecksum) Changed();
    return DecodeOwnText({into, size}, block.decoded);
  }

  // Decodes a block that reads as it did when counted: bytes that may be
  // others are decoded no further than the room counted for them.
  void Decode(std::size_t k, std::vector<char>& buffer) {
    Block& block = blocks_[k];
    if (ReadsStraight(block) && ReadStraight(block)) return;
    std::size_t begin = 0, end = 0;
    const std::string_view bytes = ReadBlock(k, buffer, begin, end, Changed);
    if (begin != block.begin || end != block.end ||
        Checksum({buffer.data(), buffer.size()}) != block.checksum)
      Changed();
    block.decoded =
        DecodeBlock(bytes, end - begin, begin == 0, utf8_, text_.get() + block.offset, block.units);
    if (block.decoded.overran || (!block.decoded.invalidAt && block.decoded.units != block.units))
      Changed();
  }

  // Whether the file holds a byte past those told.
  bool HoldsMore() const {
    char past = 0;
    return readAt_(&past, 1, fileBytes_) != 0;
  }

  // step(block, buffer) for every block, on `threads` threads, each taking
  // kBlocksForEachTake blocks at a time with a buffer of its own.
  template <class Step>
  void RunRound(unsigned threads, Step step) {
    std::atomic<std::size_t> next{0};
    RunOnThreads(threads, [&](unsigned) {
      std::vector<char> buffer;
      for (std::size_t first; (first = next.fetch_add(kBlocksForEachTake)) < blocks_.size();) {
        const std::size_t last = std::min(blocks_.size(), first + kBlocksForEachTake);
        if (text_) {
          const std::size_t from = blocks_[first].offset;
          const std::size_t to = blocks_[last - 1].offset + blocks_[last - 1].units;
          Prefault(reinterpret_cast<char*>(text_.get() + from), (to - from) * sizeof(Unit));
        }
        for (std::size_t k = first; k < last; ++k) step(k, buffer);
      }
    });
  }

  // Blocks that no longer agree with one another, or with what was
  // counted: the file changed between the reads.
  [[noreturn]] static void Changed() { throw InputChanged("the file changed while it was read"); }
  // The first round found the file longer or shorter than told.
  [[noreturn]] static void NotAsLongAsTold() {
    throw InputNotAsLongAsTold("the file changed while it was read");
  }

  const ReadAt& readAt_;
  const std::size_t fileBytes_;
  const bool utf8_;
  const std::size_t blockBytes_;
  std::vector<Block> blocks_;
  std::unique_ptr<Unit[]> text_;
  JoinedBlocks found_;
};

}  // namespace

template <class Unit>
BasicFileText<Unit> ReadFileText(const ReadAt& readAt, std::size_t fileBytes, Encoding encoding,
                                 const TextReading& reading) {
  PositionalReader<Unit> reader(readAt, fileBytes, encoding, reading.blockBytes,
                                std::is_same_v<Unit, char> || !reading.keepOutsideWindows1252);
  return reader.Read(ReadingThreads(reading, fileBytes));
}

template <class Unit>
BasicFileText<Unit> ReadRegularFileText(const FileAtPositions& file, std::size_t fileBytes,
                                        const ReadMore& more, Encoding encoding,
                                        const TextReading& reading) {
  const InputChanged changed("the file changed while it was read");
  try {
    BasicFileText<Unit> text = ReadFileText<Unit>(file.readAt, fileBytes, encoding, reading);
    if (!file.unchanged()) throw changed;
    return text;
  } catch (const RefusedText&) {
    if (!file.unchanged()) throw changed;
    throw;
  } catch (const InputNotAsLongAsTold&) {
    if (!file.unchanged()) throw;
  }
  // Reads from positions leave the file's offset at its start.
  return ReadFileText<Unit>(more, encoding, fileBytes, reading);
}

template <class Unit>
BasicFileText<Unit> ReadFileText(std::string_view bytes, Encoding encoding,
                                 const TextReading& reading) {
  const ReadAt readAt = [bytes](char* into, std::size_t size, std::uint64_t offset) {
    const std::string_view from = bytes.substr(std::min<std::uint64_t>(offset, bytes.size()));
    size = std::min(size, from.size());
    std::memcpy(into, from.data(), size);
    return size;
  };
  return ReadFileText<Unit>(readAt, bytes.size(), encoding, reading);
}

template FileText ReadFileText(const ReadAt&, std::size_t, Encoding, const TextReading&);
template FileBytes ReadFileText(const ReadAt&, std::size_t, Encoding, const TextReading&);
template FileText ReadRegularFileText(const FileAtPositions&, std::size_t, const ReadMore&,
                                      Encoding, const TextReading&);
template FileBytes ReadRegularFileText(const FileAtPositions&, std::size_t, const ReadMore&,
                                       Encoding, const TextReading&);
template FileText ReadFileText(std::string_view, Encoding, const TextReading&);
template FileBytes ReadFileText(std::string_view, Encoding, const TextReading&);

}  // namespace morvane::cli

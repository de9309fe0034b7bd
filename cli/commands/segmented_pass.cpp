#include "cli/commands/segmented_pass.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "cli/commands/pass_text.h"
#include "cli/script_text/block_decoding.h"
#include "cli/script_text/positional_reading.h"
#include "cli/script_text/result_writer.h"
#include "cli/script_text/segment_reading.h"

namespace morvane::cli {
namespace {

// Hands everything on to `out`, counting the units of the result: a pass
// over the whole text that follows the segments leaves those out.
class CountingSink final : public ByteResultSink {
 public:
  explicit CountingSink(ByteResultSink& out) : out_(out) {}

  void Append(std::string_view stretch, std::size_t inputUnits) override {
    units_ += stretch.size();
    out_.Append(stretch, inputUnits);
  }
  std::unique_ptr<Prepared> NewPrepared() const override {
    std::unique_ptr<Prepared> inner = out_.NewPrepared();
    if (inner == nullptr) return nullptr;
    auto room = std::make_unique<Counted>();
    room->inner = std::move(inner);
    return room;
  }
  void Prepare(std::string_view stretch, Prepared& into) const override {
    auto& counted = static_cast<Counted&>(into);
    counted.units = stretch.size();
    out_.Prepare(stretch, *counted.inner);
  }
  void AppendPrepared(std::size_t inputUnits, const Prepared& prepared) override {
    const auto& counted = static_cast<const Counted&>(prepared);
    units_ += counted.units;
    out_.AppendPrepared(inputUnits, *counted.inner);
  }
  void AfterAppend() override { out_.AfterAppend(); }

  std::size_t units() const { return units_; }

 private:
  struct Counted final : Prepared {
    std::unique_ptr<Prepared> inner;
    std::size_t units = 0;
  };
  ByteResultSink& out_;
  std::size_t units_ = 0;
};

// Hands on to `out` the result past its first `skipped` units.
class SkippingSink final : public ByteResultSink {
 public:
  SkippingSink(ByteResultSink& out, std::size_t skipped) : out_(out), skipped_(skipped) {}

  void Append(std::string_view stretch, std::size_t inputUnits) override {
    const std::size_t dropped = std::min(skipped_, stretch.size());
    skipped_ -= dropped;
    stretch.remove_prefix(dropped);
    if (!stretch.empty()) out_.Append(stretch, inputUnits);
  }
  void AfterAppend() override { out_.AfterAppend(); }

 private:
  ByteResultSink& out_;
  std::size_t skipped_;
};

[[noreturn]] void Changed() {
  throw InputChanged("the file changed while it was read");
}

// Where the segments come from.
struct Source {
  ReadNext next;  // the input's bytes in order; none to read it whole at once
  // The whole text, read again from the input's start.
  std::function<FileBytes()> whole;
  // Called once the last segment is read: whether the segments were all
  // of the input, as it told.  When not, the whole text is read.
  std::function<bool()> wasAsTold;
};

// A regular file read in order from its positions, in chunks of a fixed
// size that a first reading takes the checksums of and a second one
// checks against them, so that the second reads what the first read or
// throws InputChanged.  A chunk is held beside the reader's own bytes.
class CheckedChunks {
 public:
  CheckedChunks(const FileAtPositions& file, std::size_t chunkBytes)
      : file_(file), chunkBytes_(std::max<std::size_t>(chunkBytes, 1)) {}

  // The file from its start, each chunk's checksum taken (Recording) or
  // checked against the one taken (Checking).  A reader at a time.
  ReadNext Recording() { return Reader(true); }
  ReadNext Checking() { return Reader(false); }
  // The bytes that the recording read.
  std::uint64_t recorded() const { return recorded_; }

 private:
  ReadNext Reader(bool record) {
    if (record) {
      sums_.clear();
      recorded_ = 0;
    }
    auto chunk = std::make_shared<std::string>();
    return [this, record, chunk, used = std::size_t{0}, at = std::size_t{0}, index = std::size_t{0},
            ended = false](char* into, std::size_t size) mutable {
      if (at == used) {
        if (ended) return std::size_t{0};
        chunk->resize(chunkBytes_);
        const std::uint64_t offset = std::uint64_t{index} * chunkBytes_;
        used = 0;
        while (used < chunkBytes_) {
          const std::size_t got =
              file_.readAt(chunk->data() + used, chunkBytes_ - used, offset + used);
          if (got == 0) break;
          used += got;
        }
        at = 0;
        ended = used < chunkBytes_;
        const std::uint64_t sum = Checksum({chunk->data(), used});
        if (record) {
          if (used > 0) sums_.push_back(sum);
          recorded_ += used;
        } else if (index < sums_.size() ? sums_[index] != sum : used != 0) {
          Changed();
        }
        ++index;
        if (used == 0) return std::size_t{0};
      }
      const std::size_t given = std::min(size, used - at);
      std::memcpy(into, chunk->data() + at, given);
      at += given;
      return given;
    };
  }

  const FileAtPositions& file_;
  const std::size_t chunkBytes_;
  std::vector<std::uint64_t> sums_;
  std::uint64_t recorded_ = 0;
};

// Passes the input of `source` in segments, or whole where they do not do.
void PassSource(Pass pass, const EngineSettings& settings, Encoding encoding, const Source& source,
                AtomicFile* target, std::size_t segmentBytes, std::size_t& codes) {
  codes = 0;
  // The writer's format gains each segment's line endings before the
  // segment is passed, while no thread writes.
  FileFormat format;
  format.encoding = encoding;
  std::optional<ByteResultWriter> writer;
  std::optional<CountingSink> counted;
  auto startWriting = [&] {
    writer.emplace(format, target, false);
    counted.emplace(*writer);
  };

  bool whole = !source.next;
  if (!whole) {
    // More than this many units without a place to end a segment go to
    // the pass over the whole text: three segments, and beyond the least
    // the engine needs to find a place (four pieces and its margin), so
    // that small segments still end.
    constexpr std::size_t kLeastUnpassed = std::size_t{1} << 16;
    const std::size_t mostUnpassed = 3 * segmentBytes + kLeastUnpassed;
    InString search;
    ByteRoom known;
    bool textStart = true;
    SegmentReader reader(source.next, encoding, segmentBytes);
    SegmentBytes segment;
    // The reader hands each segment over under its lock, so what the
    // source counted is seen as it was when the segment was read.
    for (;;) {
      reader.Next(segment);
      const DecodedSegment decoded = DecodeSegment(segment, encoding, settings.Threads(), known);
      if (decoded.trouble) {
        whole = true;
        break;
      }
      if (!writer) {
        format.byteOrderMark = decoded.byteOrderMark;
        format.lineEndings = decoded.lineEndings;
        startWriting();
      } else {
        format.lineEndings.Append(decoded.lineEndings);
      }
      const SegmentSummary passed =
          PassSegment(pass, settings, search, known.view(), textStart, segment.last, *counted);
      codes += passed.codes;
      if (!passed.stands) {
        whole = true;
        break;
      }
      known.DropFront(passed.passed);
      if (passed.passed > 0) textStart = false;
      if (segment.last) break;
      if (known.size() > mostUnpassed) {
        whole = true;
        break;
      }
    }
    if (!whole && !source.wasAsTold()) whole = true;
  }

  if (whole) {
    FileBytes text = source.whole();
#if defined(__GLIBC__)
    // As after any whole read: the reading threads' blocks go back to the
    // system before the pass allocates.
    malloc_trim(0);
#endif
    if (!writer) {
      format = std::move(text.format);
      startWriting();
    } else {
      format.lineEndings = std::move(text.format.lineEndings);
    }
    SkippingSink rest(*writer, counted->units());
    PassText(pass, text.text.view(), codes, rest, settings);
  }
  writer->Finish();
}

// The whole text onto standard output, as without segments.
void PassWhole(Pass pass, const EngineSettings& settings, FileBytes text, std::size_t& codes) {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  ByteResultWriter writer(text.format, nullptr, false);
  PassText(pass, text.text.view(), codes, writer, settings);
  writer.Finish();
}

// The first bytes of an input read in order, held in memory in chunks, so
// that those read again in order go back to the system as they are.
class HeldHead {
 public:
  // Reads `more` until it ends or more than `most` bytes are held: whether
  // it ended.
  bool ReadFrom(const ReadMore& more, std::size_t most) {
    for (;;) {
      if (chunks_.empty() || chunks_.back().size() == kChunkBytes) {
        chunks_.emplace_back();
        // A short input's room stays small.
        chunks_.back().reserve(chunks_.size() == 1 ? kFirstRoom : kChunkBytes);
      }
      std::string& chunk = chunks_.back();
      const std::size_t used = chunk.size();
      chunk.resize(std::min(kChunkBytes, std::max(2 * used, kFirstRoom)));
      const std::size_t got = more(chunk.data() + used, chunk.size() - used);
      chunk.resize(used + got);
      size_ += got;
      if (got == 0) return true;
      if (size_ > most) return false;
    }
  }
  std::size_t size() const { return size_; }

  // The bytes from their positions, as a file's, by threads side by side:
  // only before ReadOnce.
  FileAtPositions AsFile() const {
    FileAtPositions file;
    file.readAt = [this](char* into, std::size_t size, std::uint64_t offset) {
      std::size_t given = 0;
      for (auto at = static_cast<std::size_t>(offset); given < size && at < size_;) {
        const std::string& chunk = chunks_[at / kChunkBytes];
        const std::size_t got = std::min(size - given, chunk.size() - at % kChunkBytes);
        std::memcpy(into + given, chunk.data() + at % kChunkBytes, got);
        given += got;
        at += got;
      }
      return given;
    };
    file.unchanged = [] { return true; };
    return file;
  }

  // The bytes in order, each chunk let go once read, then `rest`.
  ReadMore ReadOnce(const ReadMore& rest) {
    return [this, &rest](char* into, std::size_t size) {
      while (!chunks_.empty() && given_ == chunks_.front().size()) {
        chunks_.pop_front();
        given_ = 0;
      }
      if (chunks_.empty()) return rest(into, size);
      const std::string& chunk = chunks_.front();
      const std::size_t got = std::min(size, chunk.size() - given_);
      std::memcpy(into, chunk.data() + given_, got);
      given_ += got;
      return got;
    };
  }

 private:
  static constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
  static constexpr std::size_t kFirstRoom = std::size_t{64} << 10;
  std::deque<std::string> chunks_;
  std::size_t size_ = 0;
  std::size_t given_ = 0;  // of the first chunk, by ReadOnce
};

}  // namespace

void PassInSegments(Pass pass, const EngineSettings& settings, Encoding encoding,
                    std::size_t expected, const ReadMore& more, const FileAtPositions* file,
                    const ReadWholeText& readWhole, AtomicFile* target, std::size_t segmentBytes,
                    std::size_t& codes) {
  Source source;
  std::optional<KeptBytes> kept;
  std::uint64_t offset = 0;  // of a regular file, read from its positions
  if (file != nullptr) {
    source.next = [&](char* into, std::size_t size) {
      const std::size_t got = file->readAt(into, size, offset);
      offset += got;
      return got;
    };
    source.whole = [&] { return readWhole(more, file, expected); };
    // Read to its end: as long as told and unchanged, or it is read again,
    // and refused if it changed.
    source.wasAsTold = [&] { return offset == expected && file->unchanged(); };
  } else {
    kept.emplace();
    if (kept->inFile())
      source.next = [&](char* into, std::size_t size) {
        const std::size_t got = more(into, size);
        kept->Keep({into, got});
        return got;
      };
    source.whole = [&] {
      FileBytes text = kept->inFile() ? readWhole(kept->ReadAgain(more), nullptr, expected)
                                      : readWhole(more, nullptr, expected);
      kept.reset();
      return text;
    };
    source.wasAsTold = [] { return true; };
  }
  PassSource(pass, settings, encoding, source, target, segmentBytes, codes);
}

void PassKeptInSegments(Pass pass, const EngineSettings& settings, Encoding encoding,
                        std::size_t expected, const ReadMore& more, const FileAtPositions* file,
                        const ReadWholeText& readWhole, std::size_t segmentBytes,
                        std::size_t& codes) {
  // Reads `next` to its end, each segment decoded to check it and dropped:
  // whether none would be refused.
  auto checks = [&](const ReadNext& next) {
    SegmentReader reader(next, encoding, segmentBytes);
    SegmentBytes segment;
    ByteRoom checked;
    for (;;) {
      reader.Next(segment);
      if (HoldsTrouble(segment, encoding, settings.Threads(), checked)) return false;
      if (segment.last) return true;
    }
  };

  if (file != nullptr) {
    // Read from its positions twice, its bytes are never held whole: the
    // second reading passes what the first checked, or throws.
    // Chunks smaller than the segments, beside which they are held.
    constexpr std::size_t kChunkBytes = std::size_t{256} << 10;
    CheckedChunks chunks(*file, std::min(segmentBytes, kChunkBytes));
    if (!checks(chunks.Recording()) || chunks.recorded() != expected || !file->unchanged())
      return PassWhole(pass, settings, readWhole(more, file, expected), codes);
    Source source;
    source.next = chunks.Checking();
    source.whole = [&] {
      FileBytes text = readWhole(chunks.Checking(), nullptr, expected);
      if (!file->unchanged()) Changed();
      return text;
    };
    source.wasAsTold = [&] {
      if (!file->unchanged()) Changed();
      return true;
    };
    return PassSource(pass, settings, encoding, source, nullptr, segmentBytes, codes);
  }

  // An input read in order that ends within four segments is held and
  // passed whole, as a short regular file is: keeping it aside and reading
  // it twice take longer than its pass.
  const ReadMore nothingMore = [](char*, std::size_t) { return std::size_t{0}; };
  std::optional<HeldHead> head(std::in_place);
  if (head->ReadFrom(more, 4 * segmentBytes)) {
    // Read from its positions, as a regular file is, by the threads side
    // by side.
    const FileAtPositions held = head->AsFile();
    FileBytes text = readWhole(nothingMore, &held, head->size());
    head.reset();
    return PassWhole(pass, settings, std::move(text), codes);
  }
  // The longer input, its head first.
  const ReadMore rest = head->ReadOnce(more);

  KeptBytes kept;
  bool good = kept.inFile();
  std::uint64_t offset = 0;
  if (good)
    good = checks([&](char* into, std::size_t size) {
      const std::size_t got = rest(into, size);
      offset += got;
      kept.Keep({into, got});
      return got;
    });
  if (!good || !kept.allInFile())
    // Read whole, from the start, as without segments.
    return PassWhole(pass, settings,
                     kept.inFile() ? readWhole(kept.ReadAgain(rest), nullptr, expected)
                                   : readWhole(rest, nullptr, expected),
                     codes);
  // The kept bytes are a file of their own that nothing else changes.
  const FileAtPositions keptFile = kept.AsFile();
  PassInSegments(pass, settings, encoding, static_cast<std::size_t>(offset), nothingMore, &keptFile,
                 readWhole, nullptr, segmentBytes, codes);
}

}  // namespace morvane::cli

#include "cli/commands/segmented_pass.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "cli/commands/pass_text.h"
#include "cli/script_text/result_writer.h"
#include "cli/script_text/segment_reading.h"

namespace morvane::cli {
namespace {

// Hands everything on to `out`, counting the units of the result: a pass
// over the whole text that follows the segments leaves those out.
class CountingSink final : public ResultSink {
 public:
  explicit CountingSink(ResultSink& out) : out_(out) {}

  void Append(std::u16string_view stretch, std::size_t inputUnits) override {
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
  void Prepare(std::u16string_view stretch, Prepared& into) const override {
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
  ResultSink& out_;
  std::size_t units_ = 0;
};

// Hands on to `out` the result past its first `skipped` units.
class SkippingSink final : public ResultSink {
 public:
  SkippingSink(ResultSink& out, std::size_t skipped) : out_(out), skipped_(skipped) {}

  void Append(std::u16string_view stretch, std::size_t inputUnits) override {
    const std::size_t dropped = std::min(skipped_, stretch.size());
    skipped_ -= dropped;
    stretch.remove_prefix(dropped);
    if (!stretch.empty()) out_.Append(stretch, inputUnits);
  }
  void AfterAppend() override { out_.AfterAppend(); }

 private:
  ResultSink& out_;
  std::size_t skipped_;
};

}  // namespace

void PassInSegments(Pass pass, const EngineSettings& settings, Encoding encoding,
                    std::size_t expected, const ReadMore& more, const FileAtPositions* file,
                    const ReadWholeText& readWhole, AtomicFile* target, std::size_t segmentBytes,
                    std::size_t& codes) {
  codes = 0;
  std::optional<KeptBytes> kept;
  std::uint64_t offset = 0;  // of a regular file, read from its positions
  ReadNext next;
  if (file != nullptr) {
    next = [&](char* into, std::size_t size) {
      const std::size_t got = file->readAt(into, size, offset);
      offset += got;
      return got;
    };
  } else {
    kept.emplace();
    if (kept->inFile())
      next = [&](char* into, std::size_t size) {
        const std::size_t got = more(into, size);
        kept->Keep({into, got});
        return got;
      };
  }

  // The writer's format gains each segment's line endings before the
  // segment is passed, while no thread writes.
  FileFormat format;
  format.encoding = encoding;
  std::optional<ResultWriter> writer;
  std::optional<CountingSink> counted;
  auto startWriting = [&] {
    writer.emplace(format, target, false);
    counted.emplace(*writer);
  };

  bool whole = !next;
  if (!whole) {
    // More than this many units without a place to end a segment go to
    // the pass over the whole text: three segments, and beyond the least
    // the engine needs to find a place (four pieces and its margin), so
    // that small segments still end.
    constexpr std::size_t kLeastUnpassed = std::size_t{1} << 16;
    const std::size_t mostUnpassed = 3 * segmentBytes + kLeastUnpassed;
    InString search;
    UnitRoom known;
    bool textStart = true;
    SegmentReader reader(next, encoding, segmentBytes);
    SegmentBytes segment;
    // The reader hands each segment over under its lock, so `offset` and
    // the bytes kept aside are seen as they were when the segment was read.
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
    // A regular file read to its end: as long as told and unchanged, or it
    // is read again, and refused if it changed.
    if (!whole && file != nullptr && (offset != expected || !file->unchanged())) whole = true;
  }

  if (whole) {
    FileText text = kept && kept->inFile() ? readWhole(kept->ReadAgain(more), nullptr, expected)
                                           : readWhole(more, file, expected);
    kept.reset();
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
    PassText(pass, text.text, codes, rest, settings);
  }
  writer->Finish();
}

void PassKeptInSegments(Pass pass, const EngineSettings& settings, Encoding encoding,
                        std::size_t expected, const ReadMore& more, const FileAtPositions* file,
                        const ReadWholeText& readWhole, std::size_t segmentBytes,
                        std::size_t& codes) {
  // A regular file is read whole, as without segments: kept aside first,
  // it would be copied whole before the pass could start, which costs it
  // more time than its whole text's room does.
  std::optional<KeptBytes> kept;
  if (file == nullptr) kept.emplace();
  bool good = kept && kept->inFile();
  std::uint64_t offset = 0;
  if (good) {
    const ReadNext next = [&](char* into, std::size_t size) {
      const std::size_t got = more(into, size);
      offset += got;
      kept->Keep({into, got});
      return got;
    };
    SegmentReader reader(next, encoding, segmentBytes);
    SegmentBytes segment;
    UnitRoom checked;
    for (;;) {
      reader.Next(segment);
      checked.Clear();
      if (DecodeSegment(segment, encoding, settings.Threads(), checked).trouble) {
        good = false;
        break;
      }
      if (segment.last) break;
    }
  }
  good = good && kept->allInFile();
  if (!good) {
    // Read whole, from the start, as without segments.
    FileText text = kept && kept->inFile() ? readWhole(kept->ReadAgain(more), nullptr, expected)
                                           : readWhole(more, file, expected);
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    ResultWriter writer(text.format, nullptr, false);
    PassText(pass, text.text, codes, writer, settings);
    writer.Finish();
    return;
  }
  // The kept bytes are a file of their own that nothing else changes.
  const FileAtPositions keptFile = kept->AsFile();
  const ReadMore nothingMore = [](char*, std::size_t) { return std::size_t{0}; };
  PassInSegments(pass, settings, encoding, static_cast<std::size_t>(offset), nothingMore, &keptFile,
                 readWhole, nullptr, segmentBytes, codes);
}

}  // namespace morvane::cli

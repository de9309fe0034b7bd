// A script file's text read a segment at a time, for a pass that need not
// hold it whole (passes.h, PassSegment): each segment's bytes decoded as
// file_text.h decodes a file's, the next segment read on a thread of its
// own while the one before it is decoded and passed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "cli/files/file_descriptor_io.h"
#include "cli/script_text/script_format.h"
#include "text/line_breaks.h"

namespace morvane::cli {

// The next bytes of an input, at most `size` of them into `into`: fewer
// where it has no more at hand, 0 at its end, as ReadMore.  Throws Failure.
using ReadNext = std::function<std::size_t(char* into, std::size_t size)>;

// One segment's bytes, cut where a character and a line break end
// (block_decoding.h): those before `end` are its own, the rest go with the
// next segment as well.
struct SegmentBytes {
  std::string bytes;
  std::size_t size = 0;  // of `bytes`, those read
  std::size_t end = 0;
  bool fileStart = false;
  bool last = false;  // the input ends with it
  std::string_view view() const { return {bytes.data(), size}; }
};

// What a segment's bytes decoded into.
struct DecodedSegment {
  text::LineEndings lineEndings;  // of its breaks
  bool byteOrderMark = false;     // the file's, told by its first segment
  // What only the whole file's reading may judge: bytes that are not
  // UTF-8, a NUL, a UTF-16 byte order mark, a character outside
  // Windows-1252, or bytes that decoded otherwise than counted.  Nothing
  // of such a segment is to be passed.
  bool trouble = false;
};

// Code units in room that is used again from segment to segment and never
// filled ahead: the decoding threads write their blocks' units straight
// into it, and its pages are made resident once.  UTF-16 (char16_t) or
// Windows-1252 bytes (char).
template <class Unit>
class BasicUnitRoom {
 public:
  std::basic_string_view<Unit> view() const { return {units_.get(), size_}; }
  std::size_t size() const { return size_; }
  // Room for `more` units past the last, which are then counted.
  Unit* Grow(std::size_t more);
  // Drops the first `count` units.
  void DropFront(std::size_t count);
  void Clear() { size_ = 0; }

 private:
  std::unique_ptr<Unit[]> units_;
  std::size_t size_ = 0, capacity_ = 0;
};
using UnitRoom = BasicUnitRoom<char16_t>;
using ByteRoom = BasicUnitRoom<char>;

// Decodes a segment's bytes as ReadFileText of file_text.h decodes a
// file's, in blocks side by side on `threads` threads, appending their
// units (Windows-1252 characters, line breaks CR LF) to `text`.
template <class Unit>
DecodedSegment DecodeSegment(const SegmentBytes& segment, Encoding encoding, unsigned threads,
                             BasicUnitRoom<Unit>& text);

// Whether DecodeSegment would find trouble in the segment, without its
// units where it can: Windows-1252 has only a NUL or a UTF-16 mark to
// find, looked for in the bytes as they stand.  UTF-8 is decoded into
// `room`, cleared first.
bool HoldsTrouble(const SegmentBytes& segment, Encoding encoding, unsigned threads, ByteRoom& room);

// Reads `next` in segments of about `segmentBytes`, the next one on a
// thread of its own while the caller works on the one before; on the
// caller's thread where no thread can be had.
class SegmentReader {
 public:
  SegmentReader(ReadNext next, Encoding encoding, std::size_t segmentBytes);
  ~SegmentReader();
  SegmentReader(const SegmentReader&) = delete;
  SegmentReader& operator=(const SegmentReader&) = delete;

  // The next segment, into `segment`, whose room is reused.  Throws what
  // the reading threw.  Not to be called past the last segment.
  void Next(SegmentBytes& segment);

 private:
  void Run();
  void Read(SegmentBytes& into);

  ReadNext next_;
  const bool utf8_;
  const std::size_t segmentBytes_;
  std::string carried_;
  bool fileStart_ = true, ended_ = false;

  std::mutex lock_;
  std::condition_variable changed_;
  SegmentBytes ready_;
  bool full_ = false, stop_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

// The bytes of an input read in order, kept aside as they are read so
// that they can be read again: in an unlinked temporary file, or, where
// none can be had or written, in memory.
class KeptBytes {
 public:
  KeptBytes();
  ~KeptBytes();
  KeptBytes(const KeptBytes&) = delete;
  KeptBytes& operator=(const KeptBytes&) = delete;

  // Whether a temporary file keeps them, so that memory does not.
  bool inFile() const { return file_ != nullptr; }
  void Keep(std::string_view bytes);
  // Reads the kept bytes from the first on, then `rest`.  Throws Failure.
  ReadNext ReadAgain(ReadNext rest);
  // Whether every byte kept is in the temporary file.
  bool allInFile() const { return file_ != nullptr && held_.empty(); }
  // The temporary file, to read from its positions, once every byte is
  // kept and all are in it; reads on several threads take turns.
  FileAtPositions AsFile();

 private:
  std::FILE* file_ = nullptr;
  std::mutex reading_;
  std::size_t inFile_ = 0;
  std::string held_;
};

}  // namespace morvane::cli

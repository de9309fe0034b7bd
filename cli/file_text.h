// A script file's bytes, and the text the passes work on.
//
// The passes take Windows-1252 characters with CR LF line breaks, the way
// the window's text box holds them.  A file adds what the passes never
// see: its encoding, a UTF-8 byte order mark and its own line endings,
// all of which are written back as they were.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/file_descriptor_io.h"
#include "text/line_breaks.h"
#include "text/text_position.h"

namespace morvane::cli {

enum class Encoding { Utf8, Windows1252 };

struct FileFormat {
  Encoding encoding = Encoding::Utf8;
  bool byteOrderMark = false;
  text::LineEndings lineEndings;
};

// Code units in room that is never filled ahead, so that the threads that
// decode a file write its text in place, each its own blocks.
class TextUnits {
 public:
  TextUnits() = default;
  TextUnits(std::unique_ptr<char16_t[]> units, std::size_t size)
      : units_(std::move(units)), size_(size) {}

  std::u16string_view view() const { return {units_.get(), size_}; }
  operator std::u16string_view() const { return view(); }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<char16_t[]> units_;
  std::size_t size_ = 0;
};

struct FileText {
  TextUnits text;  // Windows-1252 characters, every line break CR LF
  FileFormat format;
};

// A file the passes cannot take, and where in it the trouble starts.
class RefusedText : public std::runtime_error {
 public:
  RefusedText(text::LineColumn place, const std::string& reason)
      : std::runtime_error(reason), where(place) {}
  text::LineColumn where;
};

// How a file's bytes are decoded: in blocks of `blockBytes`, as many at
// once as there are threads (`threads`, 0 for as many as the usable cores).
// The text comes out the same for any of them.
struct TextReading {
  unsigned threads = 0;
  std::size_t blockBytes = 64 * 1024;
};

// A file that changed while it was read from its positions.
class InputChanged : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file's text, its bytes read through `more` and decoded as they arrive,
// several blocks of them at once: validated (UTF-8) or mapped
// (Windows-1252), and their line breaks unified, straight into the one
// buffer the passes read, with no more than two blocks of bytes for each
// thread held beside it.
// `expectedBytes`, when known, sizes the text up front.  Refusals say where
// the whole file would: invalid UTF-8 anywhere comes before a character
// outside Windows-1252, and of each the first in the file counts.  Throws
// RefusedText, and what `more` throws.
FileText ReadFileText(const ReadMore& more, Encoding encoding, std::size_t expectedBytes,
                      const TextReading& reading = {});

// The same of a file of `fileBytes` read through `readAt`, from positions
// and on several threads at once, with no thread waiting for another: every
// block's units are counted and then decoded in place, so its bytes are
// read twice.  Throws RefusedText; InputChanged when the blocks read do not
// agree, or the file holds more or fewer than `fileBytes` (it changed
// meanwhile); and what `readAt` throws.
FileText ReadFileText(const ReadAt& readAt, std::size_t fileBytes, Encoding encoding,
                      const TextReading& reading = {});

// The same of bytes held whole, read from their positions.
FileText ReadFileText(std::string_view bytes, Encoding encoding, const TextReading& reading = {});

// A text written as it arrives in stretches: its line endings restored
// and encoded, the bytes handed to `write` in pieces of bounded size.
// Most of a stretch can be encoded ahead, on any thread (Prepare), so that
// writing it in line comes down to copying bytes.
class TextWriter {
 public:
  // A stretch encoded ahead: all but a line feed first and a carriage
  // return last, which join the stretches beside them, with every line
  // break written as the file's commonest ending; with what else writing it
  // in line needs, so that the stretch itself need not be kept.
  struct Prepared {
    // Room for the most bytes a stretch can take, kept at its largest and
    // never filled ahead, so that only the pages written take memory.
    std::unique_ptr<char[]> room;
    std::size_t roomSize = 0;
    std::size_t size = 0;  // the bytes at its start
    std::size_t lineBreaks = 0;
    std::size_t units = 0;  // the stretch's
    bool lineFeedFirst = false, carriageReturnLast = false;
    // The stretch, kept only for a file whose breaks end in more than one
    // way: there the breaks may not fall on the ending assumed.
    std::u16string stretch;
    std::string_view bytes() const { return {room.get(), size}; }
  };

  TextWriter(const FileFormat& format, std::function<void(std::string_view)> write);
  // Hands each full buffer to `handOn` whole, with how many of its bytes
  // are used: it may keep the buffer, leaving another of the same size in
  // its place, so that the bytes are written out while the writer goes on.
  using HandOnBuffer = std::function<void(std::string& buffer, std::size_t used)>;
  TextWriter(const FileFormat& format, HandOnBuffer handOn);
  // The size of the buffers handed on.
  static std::size_t BufferSize();
  void Write(std::u16string_view stretch);
  // Writes the stretch that Prepare made `prepared` of, as Write does: the
  // bytes as they are where its breaks fall on the ending they assumed.
  void Write(const Prepared& prepared);
  // Safe beside any other call, on several threads at once.
  void Prepare(std::u16string_view stretch, Prepared& into) const;
  // Hands on what is left.  Throws std::logic_error when the text held
  // fewer line breaks than the format records.
  void Finish();

 private:
  void Put(char byte) { buffer_[used_++] = byte; }
  char* Break(char* out);
  // Writes the units of a stretch before and after its Inner part.
  void Enter(bool lineFeedFirst);
  void Leave(bool carriageReturnLast);
  void WriteInner(std::u16string_view inner);
  void HandOn();

  const FileFormat& format_;
  const text::LineEnding commonest_;
  HandOnBuffer handOn_;
  text::LineEndings::Sequence endings_;
  std::string buffer_;
  std::size_t used_ = 0;
  bool pendingCr_ = false;  // the last unit written was CR
};

// Writes `text` (Windows-1252 characters, the line breaks of the file as
// CR LF) in `format`, handing `write` the bytes in pieces of bounded size.
void WriteFileText(std::u16string_view text, const FileFormat& format,
                   const std::function<void(std::string_view)>& write);

}  // namespace morvane::cli

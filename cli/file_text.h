// A script file's bytes, and the text the passes work on.
//
// The passes take Windows-1252 characters with CR LF line breaks, the way
// the window's text box holds them.  A file adds what the passes never
// see: its encoding, a UTF-8 byte order mark and its own line endings,
// all of which are written back as they were.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "text/line_breaks.h"
#include "text/text_position.h"

namespace morvane::cli {

enum class Encoding { Utf8, Windows1252 };

struct FileFormat {
  Encoding encoding = Encoding::Utf8;
  bool byteOrderMark = false;
  text::LineEndings lineEndings;
};

struct FileText {
  std::u16string text;  // Windows-1252 characters, every line break CR LF
  FileFormat format;
};

// A file the passes cannot take, and where in it the trouble starts.
class RefusedText : public std::runtime_error {
 public:
  RefusedText(text::LineColumn place, const std::string& reason)
      : std::runtime_error(reason), where(place) {}
  text::LineColumn where;
};

// A file's text decoded as its bytes arrive, in one trip: validated (UTF-8)
// or mapped (Windows-1252), and its line breaks unified, straight into
// the one buffer the passes read.  Refusals say where the whole file would:
// invalid UTF-8 anywhere comes before a character outside Windows-1252.
class TextReader {
 public:
  // `expectedBytes`, when known, sizes the text up front.
  explicit TextReader(Encoding encoding, std::size_t expectedBytes = 0);
  // The file's next bytes.  Throws RefusedText.
  void Read(std::string_view bytes);
  // The text, once every byte is read.  Throws RefusedText.
  FileText Finish();

 private:
  void Emit(char16_t unit) {
    chunk_[used_++] = unit;
    if (used_ == kChunk) Flush();
  }
  void EmitAscii(const unsigned char* bytes, std::size_t count);
  void Flush();
  void LineBreak(text::LineEnding ending);
  // Decodes `bytes` whole but a sequence cut short at their end, which is
  // kept for the next call.  Returns the bytes kept.
  std::size_t Decode(std::string_view bytes);
  void Invalid(std::string_view from);
  void ThrowInvalidOnceKnown(bool atEnd);
  text::LineColumn Here();

  static constexpr std::size_t kChunk = 4096;
  FileText file_;
  char16_t chunk_[kChunk];
  std::size_t used_ = 0;
  bool started_ = false;    // past a possible byte order mark
  bool pendingCr_ = false;  // the last byte read was CR
  std::string carried_;     // a start of a file or of a sequence
  std::string invalid_;     // invalid UTF-8 and the continuation bytes after it
  bool failed_ = false;
  text::LineColumn invalidAt_;
  std::optional<std::pair<text::LineColumn, char32_t>> outside_;  // the first non-Windows-1252
};

// Takes the bytes by value so they are freed as soon as they are decoded.
// Throws RefusedText for invalid UTF-8 or a character outside Windows-1252.
FileText ReadFileText(std::string bytes, Encoding encoding);

// A text written as it arrives in stretches: its line endings restored
// and encoded, the bytes handed to `write` in pieces of bounded size.
// Most of a stretch can be encoded ahead, on any thread (Prepare), so that
// writing it in line comes down to copying bytes.
class TextWriter {
 public:
  // A stretch encoded ahead: all but a line feed first and a carriage
  // return last, which join the stretches beside them, with every line
  // break written as the file's commonest ending.
  struct Prepared {
    std::string room;      // kept at its largest, so that it is filled once
    std::size_t size = 0;  // the bytes at its start
    std::size_t lineBreaks = 0;
    std::string_view bytes() const { return {room.data(), size}; }
  };

  TextWriter(const FileFormat& format, std::function<void(std::string_view)> write);
  void Write(std::u16string_view stretch);
  // Writes `stretch` as Write does, from what Prepare made of it: the
  // bytes as they are where its breaks fall on the ending they assumed.
  void Write(std::u16string_view stretch, const Prepared& prepared);
  // Safe beside any other call, on several threads at once.
  void Prepare(std::u16string_view stretch, Prepared& into) const;
  // Hands on what is left.  Throws std::logic_error when the text held
  // fewer line breaks than the format records.
  void Finish();

 private:
  void Put(char byte) { buffer_[used_++] = byte; }
  char* Break(char* out);
  // Writes the units of `stretch` before and after its Inner part.
  void Enter(std::u16string_view stretch);
  void Leave(std::u16string_view stretch);
  void WriteInner(std::u16string_view inner);
  void HandOn();

  const FileFormat& format_;
  const text::LineEnding commonest_;
  std::function<void(std::string_view)> write_;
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

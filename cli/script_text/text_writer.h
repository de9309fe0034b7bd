// A script's text written back in its file's format (script_format.h).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "cli/script_text/script_format.h"
#include "text/line_breaks.h"

namespace morvane::cli {

// A text written as it arrives in stretches: its line endings restored
// and encoded, the bytes handed to `write` in pieces of bounded size.
// Most of a stretch can be encoded ahead, on any thread (Prepare), so that
// writing it in line comes down to copying bytes.  The stretches are UTF-16
// or Windows-1252 bytes, one a character.
class TextWriter {
 public:
  // A stretch encoded ahead: all but a line feed first and a carriage
  // return last, which join the stretches beside them, with every line
  // break written as the file's commonest ending; with what else writing it
  // in line needs, so that the stretch itself need not be kept.
  template <class Unit>
  struct BasicPrepared {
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
    std::basic_string<Unit> stretch;
    std::string_view bytes() const { return {room.get(), size}; }
  };
  using Prepared = BasicPrepared<char16_t>;

  TextWriter(const FileFormat& format, std::function<void(std::string_view)> write);
  // Hands each full buffer to `handOn` whole, with how many of its bytes
  // are used: it may keep the buffer, leaving another of the same size in
  // its place, so that the bytes are written out while the writer goes on.
  using HandOnBuffer = std::function<void(std::string& buffer, std::size_t used)>;
  TextWriter(const FileFormat& format, HandOnBuffer handOn);
  // The size of the buffers handed on.
  static std::size_t BufferSize();
  void Write(std::u16string_view stretch);
  void Write(std::string_view stretch);
  // Writes the stretch that Prepare made `prepared` of, as Write does: the
  // bytes as they are where its breaks fall on the ending they assumed.
  template <class Unit>
  void Write(const BasicPrepared<Unit>& prepared);
  // Safe beside any other call, on several threads at once.
  void Prepare(std::u16string_view stretch, Prepared& into) const;
  void Prepare(std::string_view stretch, BasicPrepared<char>& into) const;
  // Hands on what is left.  Throws std::logic_error when the text held
  // fewer line breaks than the format records.
  void Finish();

 private:
  void Put(char byte) { buffer_[used_++] = byte; }
  // Whether a break may end otherwise than commonest_: then a stretch is
  // kept beside its prepared bytes.  The format's endings may grow between
  // stretches, never while one is prepared or written.
  bool MayNotEndAlike() const;
  // Whether bytes go out as they stand: into Windows-1252, every break
  // ending in CR LF.
  bool BytesAsTheyStand() const;
  char* Break(char* out);
  // Appends bytes, handing on each buffer that fills.
  void PutBytes(std::string_view bytes);
  // Writes the units of a stretch before and after its Inner part.
  void Enter(bool lineFeedFirst);
  void Leave(bool carriageReturnLast);
  template <class Unit>
  void WriteStretch(std::basic_string_view<Unit> stretch);
  template <class Unit>
  void PrepareStretch(std::basic_string_view<Unit> stretch, BasicPrepared<Unit>& into) const;
  template <class Unit>
  void WriteInner(std::basic_string_view<Unit> inner);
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
void WriteFileText(std::string_view text, const FileFormat& format,
                   const std::function<void(std::string_view)>& write);

}  // namespace morvane::cli

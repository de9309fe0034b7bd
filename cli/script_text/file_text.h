// A script file's bytes, and the text the passes work on.
//
// The passes take Windows-1252 characters with CR LF line breaks, the way
// the window's text box holds them.  A file adds what the passes never
// see (script_format.h).  This reader takes the bytes in order, as a pipe
// gives them; positional_reading.h reads a file from its positions.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "cli/files/file_descriptor_io.h"
#include "cli/script_text/script_format.h"

namespace morvane::cli {

// Code units in room that is never filled ahead, so that the threads that
// decode a file write its text in place, each its own blocks: UTF-16
// (char16_t), or Windows-1252 bytes (char), one a character.
template <class Unit>
class BasicTextUnits {
 public:
  BasicTextUnits() = default;
  BasicTextUnits(std::unique_ptr<Unit[]> units, std::size_t size)
      : units_(std::move(units)), size_(size) {}

  std::basic_string_view<Unit> view() const { return {units_.get(), size_}; }
  operator std::basic_string_view<Unit>() const { return view(); }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<Unit[]> units_;
  std::size_t size_ = 0;
};
using TextUnits = BasicTextUnits<char16_t>;

template <class Unit>
struct BasicFileText {
  BasicTextUnits<Unit> text;  // Windows-1252 characters, every line break CR LF
  FileFormat format;
};
using FileText = BasicFileText<char16_t>;
// The text as the default passes take it, a byte a character.
using FileBytes = BasicFileText<char>;

// A file's text, its bytes read through `more` and decoded as they arrive,
// several blocks of them at once: validated (UTF-8) or mapped
// (Windows-1252), and their line breaks unified, straight into the one
// buffer the passes read, with no more than two blocks of bytes for each
// thread held beside it.
// `expectedBytes`, when known, sizes the text up front.  Refusals say where
// the whole file would: invalid UTF-8 anywhere comes before a character
// outside Windows-1252, and of each the first in the file counts.  Throws
// RefusedText, and what `more` throws.  In bytes (Unit char), characters
// outside Windows-1252 are always refused.
template <class Unit = char16_t>
BasicFileText<Unit> ReadFileText(const ReadMore& more, Encoding encoding,
                                 std::size_t expectedBytes, const TextReading& reading = {});

}  // namespace morvane::cli

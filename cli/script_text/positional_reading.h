// A regular file's text read from its positions, on several threads at
// once (file_text.h reads in order).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "cli/files/file_descriptor_io.h"
#include "cli/script_text/file_text.h"
#include "cli/script_text/script_format.h"

namespace morvane::cli {

// A file that changed while it was read from its positions.
class InputChanged : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file found to hold more or fewer bytes than told before any of it was
// decoded: it changed, or, where it did not (a file of /sys or /proc that
// tells a size of 4096), its size was never its length, and it can still
// be read in order, as from a pipe.
class InputNotAsLongAsTold : public InputChanged {
 public:
  using InputChanged::InputChanged;
};

// The text of a file of `fileBytes`, as ReadFileText of file_text.h makes
// it, read through `readAt` from positions and on several threads at once,
// with no thread waiting for another: every block's units are counted and
// then decoded in place, so its bytes are read twice.  Throws RefusedText;
// InputNotAsLongAsTold when the first round finds the file longer or
// shorter than `fileBytes`; InputChanged when the second round reads a
// block otherwise than the first did, or the file's length changed
// between them; and what `readAt` throws.  Nothing is ever decoded but
// the bytes counted, into the room counted for them.  In bytes, a block of
// Windows-1252 whose breaks are all CR LF is its own text, and the second
// round reads it straight into its place.
// As for ReadFileText of file_text.h, the text is UTF-16 or bytes.
template <class Unit = char16_t>
BasicFileText<Unit> ReadFileText(const ReadAt& readAt, std::size_t fileBytes, Encoding encoding,
                                 const TextReading& reading = {});

// The text of a regular file of `fileBytes` read from its positions:
// InputChanged unless its blocks read alike in both rounds and its size
// and times stayed as they were (for a refusal of its text too, as what
// was read may be a mix).  A file that was not written to and yet reads
// longer or shorter than its size (a file of /sys that tells 4096 and
// holds 5 bytes) has a size that was never its length: it is read in
// order through `more`, as cat reads it.  Throws RefusedText, and what
// the reads throw.
template <class Unit = char16_t>
BasicFileText<Unit> ReadRegularFileText(const FileAtPositions& file, std::size_t fileBytes,
                                        const ReadMore& more, Encoding encoding,
                                        const TextReading& reading = {});

// The same of bytes held whole, read from their positions.
template <class Unit = char16_t>
BasicFileText<Unit> ReadFileText(std::string_view bytes, Encoding encoding,
                                 const TextReading& reading = {});

}  // namespace morvane::cli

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

// The text of a file of `fileBytes`, as ReadFileText of file_text.h makes
// it, read through `readAt` from positions and on several threads at once,
// with no thread waiting for another: every block's units are counted and
// then decoded in place, so its bytes are read twice.  Throws RefusedText; InputChanged when the
// blocks read do not agree, or the file holds more or fewer than `fileBytes` (it changed
// meanwhile); and what `readAt` throws.
FileText ReadFileText(const ReadAt& readAt, std::size_t fileBytes, Encoding encoding,
                      const TextReading& reading = {});

// The same of bytes held whole, read from their positions.
FileText ReadFileText(std::string_view bytes, Encoding encoding, const TextReading& reading = {});

}  // namespace morvane::cli

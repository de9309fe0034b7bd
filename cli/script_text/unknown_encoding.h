// A script file whose encoding nobody names (a file dropped on the window):
// read as the tool reads a file, its encoding told from its bytes.
#pragma once

#include <stdexcept>
#include <string_view>

#include "cli/script_text/file_text.h"
#include "cli/script_text/script_format.h"

namespace morvane::cli {

// Bytes that are no text: NUL characters, a UTF-16 or UTF-32 byte order
// mark, or control characters that no script holds.  what() says which.
class NotText : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text of `bytes`: UTF-8, with or without a byte order mark, where they
// are valid UTF-8, else Windows-1252.  Characters outside Windows-1252 are
// kept as decoded, for the reader to replace.  Throws NotText.
FileText ReadTextOfUnknownEncoding(std::string_view bytes, TextReading reading = {});

}  // namespace morvane::cli

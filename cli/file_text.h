// A script file's bytes, and the text the passes work on.
//
// The passes take Windows-1252 characters with CR LF line breaks, the way
// the window's text box holds them.  A file adds what the passes never
// see: its encoding, a UTF-8 byte order mark and its own line endings,
// all of which are written back as they were.
#pragma once

#include <functional>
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

// Takes the bytes by value so they are freed as soon as they are decoded.
// Throws RefusedText for invalid UTF-8 or a character outside Windows-1252.
FileText ReadFileText(std::string bytes, Encoding encoding);

// Writes `text` (Windows-1252 characters, the line breaks of the file as
// CR LF) in `format`, handing `write` the bytes in pieces of bounded size.
void WriteFileText(std::u16string_view text, const FileFormat& format,
                   const std::function<void(std::string_view)>& write);

}  // namespace morvane::cli

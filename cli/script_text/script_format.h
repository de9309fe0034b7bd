// What a script file is beside its text: its encoding, a UTF-8 byte order
// mark and its own line endings, which are written back as they were; how
// its bytes are decoded; and the refusal of a file the passes cannot take.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "text/line_breaks.h"
#include "text/text_position.h"

namespace morvane::cli {

// The UTF-8 byte order mark, kept when a file starts with it.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

enum class Encoding { Utf8, Windows1252 };

struct FileFormat {
  Encoding encoding = Encoding::Utf8;
  bool byteOrderMark = false;
  text::LineEndings lineEndings;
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
  // Characters outside Windows-1252 kept as decoded instead of refused, for
  // a reader that replaces them itself (the window's text box).
  bool keepOutsideWindows1252 = false;
};

}  // namespace morvane::cli

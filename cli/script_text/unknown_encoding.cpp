#include "cli/script_text/unknown_encoding.h"

#include <algorithm>

#include "cli/script_text/positional_reading.h"

namespace morvane::cli {
namespace {

// Tab, the line breaks, vertical tab, form feed and escape are the only
// controls a text file holds; the rest mark binary data.
bool IsBinaryControl(unsigned char byte) {
  return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\v' && byte != '\f' &&
         byte != '\r' && byte != 0x1B;
}

}  // namespace

FileText ReadTextOfUnknownEncoding(std::string_view bytes, TextReading reading) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
    throw NotText("it is UTF-16 or UTF-32 text, not UTF-8 or Windows-1252");
  if (bytes.find('\0') != std::string_view::npos) throw NotText("it holds NUL characters");
  if (std::any_of(bytes.begin(), bytes.end(),
                  [](char byte) { return IsBinaryControl(static_cast<unsigned char>(byte)); }))
    throw NotText("it holds control characters that text does not");
  reading.keepOutsideWindows1252 = true;
  try {
    return ReadFileText(bytes, Encoding::Utf8, reading);
  } catch (const RefusedText&) {
    // Only invalid UTF-8 is refused here; every byte is a Windows-1252 character.
    return ReadFileText(bytes, Encoding::Windows1252, reading);
  }
}

}  // namespace morvane::cli

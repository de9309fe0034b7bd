/*
 * Finds the first invalid UTF-8 with utfcpp and copies out the bytes there, and appends UTF-16
 * text as UTF-8.
 */
#include "text/utf8.h"

#include <utf8.h>

#include <iterator>

namespace morvane::text {
namespace {

constexpr std::size_t kMaxTrailingContinuations = 3;

bool IsContinuationByte(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

std::optional<Utf8Error> FindInvalidUtf8(std::string_view bytes) {
  const auto bad = utf8::find_invalid(bytes.begin(), bytes.end());
  if (bad == bytes.end()) return std::nullopt;
  Utf8Error error;
  error.offset = static_cast<std::size_t>(bad - bytes.begin());
  // The bad byte is taken whatever it is: E2 82 followed by a letter gives both bytes, a lone E9
  // just itself.
  std::size_t end = error.offset + 1;
  while (end < bytes.size() && end - error.offset <= kMaxTrailingContinuations &&
         IsContinuationByte(bytes[end]))
    ++end;
  error.bytes = bytes.substr(error.offset, end - error.offset);
  return error;
}

void AppendUtf8(std::u16string_view text, std::string& out) {
  // Units before a lone surrogate are already in `out` when this throws.
  utf8::utf16to8(text.begin(), text.end(), std::back_inserter(out));
}

}  // namespace morvane::text

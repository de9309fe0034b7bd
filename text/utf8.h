// UTF-8, the encoding most script files arrive in, to and from UTF-16.
//
// Validation and conversion go through utfcpp; nothing here decodes by hand.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::text {

// Where a byte sequence stops being UTF-8.
struct Utf8Error {
  std::size_t offset = 0;  // of the first byte that is not valid UTF-8
  // That byte and the continuation bytes right after it (at most three),
  // which together show what kind of damage it is: a truncated sequence,
  // a stray continuation byte, a Latin-1 letter, an overlong form.
  std::string bytes;
};

// The first place where `bytes` is not UTF-8, if any.  Overlong forms,
// surrogates and code points past U+10FFFF count as invalid.
std::optional<Utf8Error> FindInvalidUtf8(std::string_view bytes);

// Appends `text` encoded as UTF-8 to `out`.  Throws on a lone surrogate.
void AppendUtf8(std::u16string_view text, std::string& out);

}  // namespace morvane::text

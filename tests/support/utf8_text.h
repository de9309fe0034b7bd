// UTF-8 as the tests read it: written out by hand, apart from the text
// layer's conversions, which go through utfcpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/text_position.h"

namespace morvane::oracle {

// The UTF-16 text of `bytes`, which must be UTF-8; throws
// std::invalid_argument on a sequence cut short or without its lead.
std::u16string DecodeUtf8(std::string_view bytes);

// Where the byte at `offset` of `bytes`, UTF-8 before it, stands as an
// editor shows it: lines end at LF, CR LF or a lone CR, and a column is
// one character, whatever its bytes.
text::LineColumn LineColumnInUtf8(std::string_view bytes, std::size_t offset);

}  // namespace morvane::oracle

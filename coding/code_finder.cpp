/*
 * Checks codes such as "[15 1E]" and builds a table that leads from a code's two-byte value to its
 * position in the given list.
 */
#include "coding/code_finder.h"

#include <limits>
#include <stdexcept>

namespace morvane {
namespace {

std::int32_t HexValue(char16_t unit) {
  if (unit >= u'0' && unit <= u'9') return unit - u'0';
  if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
  if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
  return -1;
}

}  // namespace

std::int32_t CodeFinder::Bytes(std::u16string_view code) {
  if (code.size() != kLength || code[0] != u'[' || code[3] != u' ' || code[6] != u']') return -1;
  std::int32_t bytes = 0;
  for (const std::size_t at : {1, 2, 4, 5}) {
    const std::int32_t digit = HexValue(code[at]);
    if (digit < 0) return -1;
    // Each digit moves the earlier ones up by four bits: 1, 5, 1, E give 0x151E. The largest
    // result, 0xFFFF, is the last index of the constructor's table.
    bytes = bytes * 16 + digit;
  }
  return bytes;
}

CodeFinder::CodeFinder(std::span<const std::u16string_view> codes) : codeOf_(1 << 16, 0) {
  for (std::size_t c = 0; c < codes.size(); ++c) {
    const std::int32_t bytes = Bytes(codes[c]);
    // The sign test comes first, as a negative value must not index the table. An entry of 0 means
    // no code, so positions are stored plus one, up to 65535. Since either letter case is read,
    // "[15 1e]" after "[15 1E]" counts as written twice.
    if (bytes < 0 || codeOf_[static_cast<std::size_t>(bytes)] != 0 ||
        c + 1 > std::numeric_limits<std::uint16_t>::max())
      throw std::invalid_argument("CodeFinder: not a code, or one written twice");
    codeOf_[static_cast<std::size_t>(bytes)] = static_cast<std::uint16_t>(c + 1);
  }
}

}  // namespace morvane

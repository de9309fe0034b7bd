/*
 * Fills a table of 65,536 entries, indexed by the two bytes a code writes, that Scan reads with
 * one lookup.
 */
#include "coding/one_scan/code_finder.h"

#include <limits>
#include <stdexcept>

namespace morvane {

CodeFinder::CodeFinder(std::span<const std::u16string_view> codes) : codeOf_(1 << 16, 0) {
  for (std::size_t c = 0; c < codes.size(); ++c) {
    const std::int32_t bytes = CodeValue(codes[c]);
    // The sign test comes first, since -1 would index far outside the table.
    if (bytes < 0 || codeOf_[static_cast<std::size_t>(bytes)] != 0 ||
        c + 1 > std::numeric_limits<std::uint16_t>::max())
      throw std::invalid_argument("CodeFinder: not a code, or one written twice");
    codeOf_[static_cast<std::size_t>(bytes)] = static_cast<std::uint16_t>(c + 1);
  }
}

}  // namespace morvane

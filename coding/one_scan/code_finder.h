// Finds every dictionary code in a text at once, for the decompress pass.
//
// A code is "[", a byte in two hexadecimal digits, a blank, a second byte,
// "]" (notation.h).  So an occurrence begins at a "[", no two overlap
// (none holds a "[" past its first unit), and the two bytes, read in
// either case, name the code: one lookup at each "[" replaces a scan of
// every unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "coding/notation.h"

namespace morvane {

class CodeFinder {
 public:
  // Throws std::invalid_argument unless every code has that form and no
  // two codes write the same bytes.
  explicit CodeFinder(std::span<const std::u16string_view> codes);

  // Calls found(code, begin) for every occurrence, ignoring ASCII case, of
  // every code in `text`, left to right.  `code` indexes the constructor's
  // list.
  template <class Found>
  void Scan(std::u16string_view text, Found found) const;

 private:
  std::vector<std::uint16_t> codeOf_;  // code + 1 for each two bytes, 0: none
};

template <class Found>
void CodeFinder::Scan(std::u16string_view text, Found found) const {
  for (std::size_t at = FindGroupOpening(text, 0);
       at != std::u16string_view::npos && at + kCodeLength <= text.size();
       at = FindGroupOpening(text, at + 1)) {
    const std::int32_t bytes = CodeValue(text.substr(at, kCodeLength));
    if (bytes >= 0 && codeOf_[static_cast<std::size_t>(bytes)] != 0)
      found(codeOf_[static_cast<std::size_t>(bytes)] - 1u, at);
  }
}

}  // namespace morvane

/*
 * Forwards both passes to their configurable forms with default settings.
 */
#include "coding/passes.h"

namespace morvane {

// The empty braces give `threads` 0 and `pieceSize` 8192.
std::u16string cmp(InString& search, std::u16string_view str, std::size_t* replaced) {
  return CompressWith({}, search, str, replaced);
}

std::u16string decmp(InString& search, std::u16string_view str, std::size_t* replaced) {
  return DecompressWith({}, search, str, replaced);
}

}  // namespace morvane

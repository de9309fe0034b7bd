// The row-by-row engine: the two passes as one replace-all for each row in
// turn (replace_all.h).  The one-scan engine gives the same results and
// falls back on this engine where the search's loose comparison could
// matter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "search/InString.h"

namespace morvane {

// `replaced`, when given, receives the codes written or expanded.
std::u16string CompressRowByRow(InString& search, std::u16string_view str,
                                std::size_t* replaced = nullptr);
std::u16string DecompressRowByRow(InString& search, std::u16string_view str,
                                  std::size_t* replaced = nullptr);

}  // namespace morvane

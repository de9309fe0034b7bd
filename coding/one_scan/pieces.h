// The cutting of a text into the pieces that the rows rewrite
// independently: each piece ends behind a cut point (PassRows::IsCutPoint),
// which no match and no byte group can hold.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "coding/one_scan/pass_rows.h"

namespace morvane {

// Cuts `str` at the first cut point past `pieceSize` (at least 1) code
// units into each piece, or a little further where that lets the next
// piece start with a long stretch free of confusable units, so that the
// scans entering it meet before any loose window.  The pieces cover `str`
// in order.
std::vector<std::u16string_view> CutIntoPieces(const PassRows& rows, std::u16string_view str,
                                               std::size_t pieceSize);

}  // namespace morvane

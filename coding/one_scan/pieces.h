// The cutting of a text into the pieces that the rows rewrite
// independently: each piece ends behind a cut point (PassRows::IsCutPoint),
// which no match and no byte group can hold, or, where a text has none for
// a long way, at a safe position, where cutting gives what a cut point
// would (DESIGN.md, section 6).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "coding/one_scan/pass_rows.h"

namespace morvane {

// Cuts `str` at the first cut point past `pieceSize` (at least 1) code
// units into each piece, or a little further where that lets the next
// piece start with a long stretch free of confusable units, so that the
// scans entering it meet before any loose window.  Where no cut point
// comes within four piece sizes of a piece's start, the piece ends at the
// first safe position past `pieceSize` instead (one that starts such a
// stretch, where there is one before the four piece sizes), or at the
// first cut point if that comes sooner.  The pieces cover `str` in order.
//
// Position p (0 < p < str.size()) is safe when, in `str`:
//   * no case-insensitive occurrence of any row's `look` holds both p - 1
//     and p;
//   * compressing, no byte group does;
//   * no confusable unit lies less than the longest `look` from p (twice
//     that where rows feed later ones), so no loose window reaches p;
//   * where rows feed later ones, no occurrence of such a row's `look`
//     lies less than the longest `look` from p.
// Then no match straddles p in the text as any rows leave it, so the
// pieces on either side are as independent as at a cut point.
//
// With `threads` above 1 a long text is cut in as many stretches side by
// side, each ending where a piece that started at its nominal end would
// end: the pieces may then fall elsewhere, and a stretch's last one be
// shorter, but every piece ends where one may.
template <TextUnit Unit>
std::vector<std::basic_string_view<Unit>> CutIntoPieces(const PassRows& rows,
                                                        std::basic_string_view<Unit> str,
                                                        std::size_t pieceSize,
                                                        unsigned threads = 1);
inline std::vector<std::u16string_view> CutIntoPieces(const PassRows& rows,
                                                      std::u16string_view str,
                                                      std::size_t pieceSize,
                                                      unsigned threads = 1) {
  return CutIntoPieces<char16_t>(rows, str, pieceSize, threads);
}

}  // namespace morvane

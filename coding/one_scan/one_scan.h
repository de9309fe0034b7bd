// The one-scan engine: both passes with the results of the per-row engine
// (replace_all.h), code unit for code unit, for every input, in about one
// scan of the text instead of one for each of the 764 rows.
//
// The text is cut behind units that no match and no byte group can hold
// (line breaks, among others) into pieces that the rows rewrite
// independently.  In each piece one scan finds every row's case-
// insensitive matches at once; then, row by row in dictionary order, a row
// takes its matches from left to right that no earlier taking overlaps and,
// compressing, that overlap no byte group.  That is what the row's replace-
// all makes of the piece as the earlier rows left it, because:
//
//   * without loose windows (loose_windows.h) every search of the row
//     answers the leftmost case-insensitive match that the group rule
//     allows, in the text as the row's earlier splices left it;
//   * the text outside the stretches taken is the piece's own text, so the
//     matches found in it are the matches there; a match can overlap a
//     string the pass put in only if it overlaps a group (compressing,
//     refused) or holds the whole put-in string (decompressing " ca" in
//     "[17[17 77]]", PassRows::feedsLater): after such a row's takings the
//     piece is rebuilt and searched again for the later rows;
//   * a row's own matches never overlap the strings it puts in.
//
// A row that may meet a loose window in a piece runs the per-row engine on
// the piece as the earlier rows left it.  Whether the search takes a loose
// window depends on the window ends its scan visits, so on where the scan
// enters the piece: less than the row's length into it, behind a unit no
// window holds.  The engine runs from each such entry; as the scans meet
// long before any loose window (pieces start with a stretch free of
// confusable units where the text allows), they agree.  Where they do
// not, the row is tracked: the pass starts over with the row run by the
// per-row engine in every piece, its scan handed from piece to piece.
//
// Pieces without tracked rows are independent and are rewritten on
// several threads; the result is the same on one, and with pieces of any
// size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "coding/passes.h"
#include "search/InString.h"

namespace morvane {

// The one-scan engine under its own name, for the tests and benchmarks
// that set it beside the others: cmp and decmp (passes.h), whose
// CompressWith and DecompressWith take the engine's settings.
std::u16string CompressInOneScan(InString& search, std::u16string_view str,
                                 std::size_t* replaced = nullptr);
std::u16string DecompressInOneScan(InString& search, std::u16string_view str,
                                   std::size_t* replaced = nullptr);

}  // namespace morvane

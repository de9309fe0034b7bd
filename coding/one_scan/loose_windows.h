// Where the search's loose comparison can change a pass's result.
//
// The search accepts a window when its last unit equals the pattern's last
// unit through the character map (for the dictionary's ASCII strings: equal
// or case partners) and every other unit passes the low-byte comparison.
// Call a window that passes both tests but does not match case-
// insensitively a loose window; it holds a confusable unit (see PassRows)
// in a position other than its last.
//
// Without loose windows a row's search returns the leftmost case-
// insensitive match that the group rule allows.  It finds no other window,
// and it skips none: a skip from window end e is the distance from the
// pattern's end to the last pattern unit that the map makes equal to
// text[e], so a match ending in between would hold text[e] at a place where
// the pattern has no unit equal to it.  With loose windows the answer
// depends on which window ends the scan visits, that is on the whole text
// before; those rows are left to the exact engine.
#pragma once

#include <string_view>

#include "coding/one_scan/pass_rows.h"

namespace morvane {

// The rows for which `text`, or a text that the pass makes of it before
// their turn, may hold a loose window.  Empty when `text` holds no
// confusable unit.
//
// A loose window of a row, in the text as the earlier rows left it, lies in
// `text`: compress windows that reach into a written code overlap a group,
// and a decompress window meets an inserted phrase only where the phrase
// fills the middle of a code, the case of PassRows::fedByEarlier, whose
// rows are included whenever `text` holds a confusable unit.
template <TextUnit Unit>
RowSet RowsWithLooseWindows(const PassRows& rows, std::basic_string_view<Unit> text);
inline RowSet RowsWithLooseWindows(const PassRows& rows, std::u16string_view text) {
  return RowsWithLooseWindows<char16_t>(rows, text);
}

}  // namespace morvane

// The replace-all engine: one row of a pass, in one left-to-right scan.
//
// The result is what searching again from position 1 after every splice
// would give, but each row costs time linear in the text: after a splice at
// window start s, a scan from position 1 would retrace the previous scan up
// to its first window end at or past s, so the scan resumes there, and the
// row's new text is built once, by appending.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "coding/notation.h"
#include "search/InString.h"

namespace morvane {

// Replaces, in `txt`, every match that `search` finds of `look` by
// `replace`.  An empty `look` finds nothing.
//
// No match may overlap a stretch listed in `guarded` (sorted, disjoint
// stretches of `txt`), nor begin before the end of the last replacement
// this call inserted: such a window counts as failed and the scan moves on
// by one.  The second rule changes nothing for the dictionary's rows, whose
// strings never match over their own counterpart, and makes every call end.
//
// On return `guarded` lists the same stretches in the new `txt`, merged in
// text order with the inserted replacements when `guardInserted` is set.
// `scratch` is storage the call may swap with `txt`'s, to spare allocations
// across calls.  Returns the number of replacements made.
//
// `scanEnd`, when given, lets a scan run over a text in pieces: on entry it
// is the first window end to visit (instead of the end of the first
// window), on return the window end, at or past the end of the new `txt`,
// at which the scan left the text.  Where the piece before `txt` ends in a
// code unit that no window can hold, the scan then visits what it would
// visit in the whole text.  `replacedAt`, when given, receives where the
// replaced stretches began in `txt` as it was on entry, in text order.
std::size_t ReplaceAll(InString& search, std::u16string& txt, std::u16string_view look,
                       std::u16string_view replace, std::vector<Stretch>& guarded,
                       bool guardInserted, std::u16string& scratch, std::size_t* scanEnd = nullptr,
                       std::vector<std::size_t>* replacedAt = nullptr);

}  // namespace morvane

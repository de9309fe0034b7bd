// Which look-alikes the decompress pass takes once a parse has written its
// codes.
//
// Row r's scan runs over the text as the earlier rows leave it: the codes
// of rows before r are their phrases again, and so, to r's scan, are its
// own (after each splice the scan goes on as a scan of the new text from
// its start would).  So it reads the text as given except where a later
// row's code stands, and only such a code can move it onto one of r's
// look-alikes that the text's own scan jumps over.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "coding/lossless/code_lookalikes.h"
#include "coding/lossless/exact_parse.h"
#include "search/InString.h"
#include "search/text_units.h"

namespace morvane {

// The indexes into `lookalikes` (FindCodeLookalikes(str)) of those that
// the rows' scans may land on in the text `codes` make of `str`, in the
// order of the rows.
//
// A look-alike that no later row's code precedes is read as in the text as
// given, where the scans jump over it (the caller has made sure of that).
// The others are looked at first near them: the text just before one as
// its row's scan reads it, scanned from every window end at which a scan
// can enter it.  Where the scans agree, that is the answer; where they do
// not, the row's scan is followed from the text's start, which costs the
// text up to its last look-alike, as long as `unitsToRead` units in all
// allow; past that, the look-alike is answered as taken.  After a row's
// first landing its scan goes on as if the window had failed, so its
// further landings are what the scan would meet, not what the pass would.
// The text is in either width.
template <TextUnit Unit>
std::vector<std::size_t> FindTakenLookalikes(const Table& table, InString& search,
                                             std::basic_string_view<Unit> str,
                                             const std::vector<CodeLookalike>& lookalikes,
                                             const std::vector<WrittenCode>& codes,
                                             std::size_t unitsToRead);

}  // namespace morvane

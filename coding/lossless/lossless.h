// The lossless mode: the LosslessCompress pass of passes.h.
#pragma once

#include <string_view>

#include "coding/dictionary.h"
#include "coding/engine_interface.h"
#include "search/InString.h"
#include "search/text_units.h"

namespace morvane {

// LosslessCompress over `str` with the rows of `table`, delivered to
// `out`, the text parsed in pieces of `settings.pieceSize` code units (2048
// at most).  Nothing is delivered for a text refused.  The text is in
// either width, a byte read as the character it stands for.
template <TextUnit Unit>
PassSummary CompressLosslessInto(const Table& table, const EngineSettings& settings,
                                 InString& search, std::basic_string_view<Unit> str,
                                 BasicResultSink<Unit>& out);

}  // namespace morvane

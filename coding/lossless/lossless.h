// The lossless mode: the LosslessCompress pass of passes.h.
#pragma once

#include <string_view>

#include "coding/dictionary.h"
#include "coding/engine_interface.h"
#include "search/InString.h"

namespace morvane {

// LosslessCompress over `str` with the rows of `table`, delivered to
// `out`, the text parsed in pieces of `settings.pieceSize` code units (2048
// at most).  Nothing is delivered for a text refused.
PassSummary CompressLosslessInto(const Table& table, const EngineSettings& settings,
                                 InString& search, std::u16string_view str, ResultSink& out);

}  // namespace morvane

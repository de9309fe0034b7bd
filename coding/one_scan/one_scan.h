// The one-scan engine: the passes behind cmp and decmp (passes.h), every
// row's matches found in one scan of each piece of the text.
#pragma once

#include <cstddef>
#include <string_view>

#include "coding/dictionary.h"
#include "coding/engine_interface.h"
#include "search/InString.h"

namespace morvane {

// The compress and decompress passes, delivered to `out`; `replaced`
// receives the codes written or expanded.
void CompressInOneScan(const Table& table, const EngineSettings& settings, InString& search,
                       std::u16string_view str, ResultSink& out, std::size_t& replaced);
void DecompressInOneScan(const Table& table, const EngineSettings& settings, InString& search,
                         std::u16string_view str, ResultSink& out, std::size_t& replaced);
// PassSegment of passes.h, for the compress pass or the decompress pass.
SegmentSummary PassSegmentInOneScan(const Table& table, bool compress,
                                    const EngineSettings& settings, InString& search,
                                    std::u16string_view known, bool textStart, bool textEnd,
                                    ResultSink& out);
// The estimate the passes weigh before their first attempt: what the
// fallback on the row-by-row engine would cost on `str`, as a share of
// that engine's cost on the whole text.  For the benchmarks.
double EstimatedFallbackShare(const Table& table, bool compress, const EngineSettings& settings,
                              std::u16string_view str);

// The decompress pass with the built-in table.
inline void DecompressInOneScan(const EngineSettings& settings, InString& search,
                                std::u16string_view str, ResultSink& out, std::size_t& replaced) {
  DecompressInOneScan(Table::BuiltIn(), settings, search, str, out, replaced);
}

}  // namespace morvane

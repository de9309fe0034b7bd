// The one-scan engine: the passes behind cmp and decmp (passes.h), every
// row's matches found in one scan of each piece of the text.
#pragma once

#include <cstddef>
#include <string_view>

#include "coding/dictionary.h"
#include "coding/engine_interface.h"
#include "search/InString.h"
#include "search/text_units.h"

namespace morvane {

// The compress and decompress passes, delivered to `out`; `replaced`
// receives the codes written or expanded.  The text is in either width.
template <TextUnit Unit>
void CompressInOneScan(const Table& table, const EngineSettings& settings, InString& search,
                       std::basic_string_view<Unit> str, BasicResultSink<Unit>& out,
                       std::size_t& replaced);
template <TextUnit Unit>
void DecompressInOneScan(const Table& table, const EngineSettings& settings, InString& search,
                         std::basic_string_view<Unit> str, BasicResultSink<Unit>& out,
                         std::size_t& replaced);
// PassSegment of passes.h, for the compress pass or the decompress pass.
template <TextUnit Unit>
SegmentSummary PassSegmentInOneScan(const Table& table, bool compress,
                                    const EngineSettings& settings, InString& search,
                                    std::basic_string_view<Unit> known, bool textStart,
                                    bool textEnd, BasicResultSink<Unit>& out);
// The estimate the passes weigh before their first attempt: what the
// fallback on the row-by-row engine would cost on `str`, as a share of
// that engine's cost on the whole text.  For the benchmarks.
template <TextUnit Unit>
double EstimatedFallbackShare(const Table& table, bool compress, const EngineSettings& settings,
                              std::basic_string_view<Unit> str);
inline double EstimatedFallbackShare(const Table& table, bool compress,
                                     const EngineSettings& settings, std::u16string_view str) {
  return EstimatedFallbackShare<char16_t>(table, compress, settings, str);
}

// The passes on UTF-16, the decompress pass with the built-in table.
inline void CompressInOneScan(const Table& table, const EngineSettings& settings,
                              InString& search, std::u16string_view str, ResultSink& out,
                              std::size_t& replaced) {
  CompressInOneScan<char16_t>(table, settings, search, str, out, replaced);
}
inline void DecompressInOneScan(const Table& table, const EngineSettings& settings,
                                InString& search, std::u16string_view str, ResultSink& out,
                                std::size_t& replaced) {
  DecompressInOneScan<char16_t>(table, settings, search, str, out, replaced);
}
inline void DecompressInOneScan(const EngineSettings& settings, InString& search,
                                std::u16string_view str, ResultSink& out, std::size_t& replaced) {
  DecompressInOneScan(Table::BuiltIn(), settings, search, str, out, replaced);
}

}  // namespace morvane

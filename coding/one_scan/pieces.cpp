#include "coding/one_scan/pieces.h"

#include <algorithm>

namespace morvane {
namespace {

// A piece should start with this many units free of confusable ones: by
// then the scans from the different entries have met, in all but rare
// texts, before any loose window (a hundred units are not always enough
// for a 7-unit row).  Past four piece sizes the first cut point will do.
constexpr std::size_t kCleanLead = 2048;
constexpr std::size_t kCutSearchInPieces = 4;

// The end of the piece that starts at `begin`.
std::size_t PieceEnd(const PassRows& rows, std::u16string_view str, std::size_t begin,
                     std::size_t pieceSize) {
  auto cutsAfter = [&](std::size_t i) { return rows.IsCutPoint(str[i - 1]); };
  std::size_t end = std::min(begin + pieceSize, str.size());
  while (end < str.size() && !cutsAfter(end)) ++end;
  const std::size_t first = end;
  const std::size_t limit = std::min(begin + kCutSearchInPieces * pieceSize, str.size());
  for (std::size_t confusable = end; end < limit; ++end) {
    if (!cutsAfter(end)) continue;
    confusable = std::max(confusable, end);
    const std::size_t lead = std::min(end + kCleanLead, str.size());
    while (confusable < lead && !rows.IsConfusable(str[confusable])) ++confusable;
    if (confusable == lead) return end;
  }
  return limit < str.size() ? first : str.size();
}

}  // namespace

std::vector<std::u16string_view> CutIntoPieces(const PassRows& rows, std::u16string_view str,
                                               std::size_t pieceSize) {
  pieceSize = std::max<std::size_t>(pieceSize, 1);
  std::vector<std::u16string_view> pieces;
  for (std::size_t begin = 0; begin < str.size();) {
    const std::size_t end = PieceEnd(rows, str, begin, pieceSize);
    pieces.push_back(str.substr(begin, end - begin));
    begin = end;
  }
  return pieces;
}

}  // namespace morvane

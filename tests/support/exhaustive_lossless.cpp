/*
 * Finds the cheapest lossless compression by trying placements one after another. The occurrences
 * outside byte groups are gathered and sorted by where they begin, Place recursively leaves or
 * takes each, and every finished text is stored with its byte count. Ordered by that count, the
 * texts go through the literal decompress pass until one gives back the input.
 */
#include "support/exhaustive_lossless.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "coding/dictionary.h"
#include "support/literal_groups.h"
#include "support/literal_passes.h"

namespace morvane::oracle {
namespace {

struct Occurrence {
  std::size_t begin, end;
  const Row* row;
};

// Every placement of non-overlapping occurrences from `next` on, those
// before it being `chosen`: its text and its game bytes.
void Place(std::u16string_view text, const std::vector<Occurrence>& occurrences,
           std::size_t next, std::vector<const Occurrence*>& chosen,
           std::vector<std::pair<std::size_t, std::u16string>>& placements) {
  if (next == occurrences.size()) {
    std::u16string out;
    std::size_t at = 0;
    for (const Occurrence* o : chosen) {
      out += text.substr(at, o->begin - at);
      out += o->row->code;
      at = o->end;
    }
    out += text.substr(at);
    // The count is taken before the text is moved: std::move is only a cast, and the string is
    // handed over inside emplace_back.
    placements.emplace_back(LiteralGameBytes(out), std::move(out));
    return;
  }
  // Without it, or with it where it overlaps nothing chosen.
  Place(text, occurrences, next + 1, chosen, placements);
  const Occurrence& o = occurrences[next];
  // Checking the last one chosen is enough: begins ascend and the chosen don't overlap, so it ends
  // furthest. `end` is one past the last unit, so an occurrence may begin right there. Three
  // occurrences clear of one another give 8 placements.
  if (chosen.empty() || chosen.back()->end <= o.begin) {
    chosen.push_back(&o);
    Place(text, occurrences, next + 1, chosen, placements);
    chosen.pop_back();
  }
}

}  // namespace

std::size_t LiteralGameBytes(std::u16string_view text) {
  const std::vector<bool> inGroup = InByteGroup(text);
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (!inGroup[i]) {
      ++bytes;
      ++i;
      continue;
    }
    // Groups side by side: each is 3 units a byte and its "]".
    std::size_t units = 0, groups = 0;
    for (; i < text.size() && inGroup[i]; ++i, ++units)
      if (text[i] == u']') ++groups;
    // A group of n bytes fills 3n + 1 units: "[0A][1F 2B]" has 11 units and 2 groups, so (11 - 2)
    // / 3 = 3 bytes.
    bytes += (units - groups) / 3;
  }
  return bytes;
}

std::optional<ExhaustiveLossless> CompressLosslesslyByTrying(std::u16string_view text,
                                                             std::size_t mostOccurrences,
                                                             const Table& table) {
  const std::vector<bool> inGroup = InByteGroup(text);
  std::vector<Occurrence> occurrences;
  for (const Row& row : table)
    for (std::size_t i = text.find(row.phrase); i != std::u16string_view::npos;
         i = text.find(row.phrase, i + 1)) {
      const std::size_t end = i + row.phrase.size();
      if (std::find(inGroup.begin() + static_cast<std::ptrdiff_t>(i),
                    inGroup.begin() + static_cast<std::ptrdiff_t>(end),
                    true) == inGroup.begin() + static_cast<std::ptrdiff_t>(end))
        occurrences.push_back({i, end, &row});
    }
  if (occurrences.size() > mostOccurrences) return std::nullopt;
  // Place looks only at the last chosen end, which needs the begins in ascending order.
  std::sort(occurrences.begin(), occurrences.end(),
            [](const Occurrence& a, const Occurrence& b) { return a.begin < b.begin; });
  std::vector<std::pair<std::size_t, std::u16string>> placements;
  std::vector<const Occurrence*> chosen;
  Place(text, occurrences, 0, chosen, placements);
  std::stable_sort(placements.begin(), placements.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  ExhaustiveLossless result;
  result.placements = placements.size();
  // The first to come back has the fewest bytes, so the rest need no try; ties keep Place's order,
  // where leaving an occurrence out comes before taking it. If none comes back, `bytes` stays
  // empty.
  for (auto& [bytes, out] : placements)
    if (LiteralDecompressPass(out, nullptr, table) == text) {
      result.bytes = bytes;
      result.text = std::move(out);
      break;
    }
  return result;
}

}  // namespace morvane::oracle

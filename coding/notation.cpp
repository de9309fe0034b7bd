#include "coding/notation.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace morvane {
namespace {

// The first "[" in `text` from `from` on, or npos.  Looked for four units
// at a time, as the standard library's search looks at one at a time and
// most text has few groups.
std::size_t FindOpening(std::u16string_view text, std::size_t from) {
  std::size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kLows = 0x0001000100010001, kHighs = 0x8000800080008000;
    constexpr std::uint64_t kOpenings = kLows * u'[';
    for (; i + 4 <= text.size(); i += 4) {
      std::uint64_t four;
      std::memcpy(&four, text.data() + i, sizeof four);
      const std::uint64_t diff = four ^ kOpenings;
      // The lowest unit flagged is the first "["; flags above it may be
      // false.
      const std::uint64_t flagged = (diff - kLows) & ~diff & kHighs;
      if (flagged != 0) return i + static_cast<std::size_t>(std::countr_zero(flagged)) / 16;
    }
  }
  for (; i < text.size(); ++i)
    if (text[i] == u'[') return i;
  return std::u16string_view::npos;
}

// The end of the group that starts at `begin` (a "["), or 0 when none does.
// `stop` is set to where the attempt failed, so the caller can resume there.
std::size_t GroupEnd(std::u16string_view text, std::size_t begin, std::size_t& stop) {
  std::size_t i = begin + 1;
  for (;;) {
    if (ByteAt(text, i) < 0) break;
    i += 2;
    if (i < text.size() && text[i] == u']') return i + 1;
    if (i >= text.size() || text[i] != u' ') break;
    ++i;
  }
  stop = i;
  return 0;
}

// Calls `take` with each group of `text`, from left to right.
template <typename Take>
void ForEachByteGroup(std::u16string_view text, Take take) {
  std::size_t i = FindOpening(text, 0);
  while (i != std::u16string_view::npos) {
    std::size_t stop = i + 1;
    if (const std::size_t end = GroupEnd(text, i, stop); end != 0) {
      take(Stretch{i, end});
      stop = end;
    }
    // What a failed attempt read holds no "[", so the next may start at `stop`.
    i = FindOpening(text, stop);
  }
}

}  // namespace

std::vector<Stretch> FindByteGroups(std::u16string_view text) {
  std::vector<Stretch> groups;
  ForEachByteGroup(text, [&](const Stretch& group) { groups.push_back(group); });
  return groups;
}

std::size_t GameByteSize(std::u16string_view text) {
  std::size_t size = text.size();
  ForEachByteGroup(
      text, [&](const Stretch& group) { size -= (group.end - group.begin) - ByteCount(group); });
  return size;
}

}  // namespace morvane

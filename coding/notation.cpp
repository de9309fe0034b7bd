#include "coding/notation.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvane {

// Sixteen units at a time where the processor compares them at once, else
// four in a machine word: most text has few groups, and the standard
// library's search looks at one unit at a time.
template <>
std::size_t FindGroupOpening(std::string_view text, std::size_t from) {
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i openings = _mm_set1_epi8('[');
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const auto flagged = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, openings)));
    if (flagged != 0) return i + static_cast<std::size_t>(std::countr_zero(flagged));
  }
  for (; i < text.size(); ++i)
    if (text[i] == '[') return i;
  return std::string_view::npos;
#else
  return text.find('[', i);
#endif
}

template <>
std::size_t FindGroupOpening(std::u16string_view text, std::size_t from) {
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i openings = _mm_set1_epi16(static_cast<short>(u'['));
  for (; i + 16 <= text.size(); i += 16) {
    const auto* at = reinterpret_cast<const __m128i*>(text.data() + i);
    const __m128i low = _mm_cmpeq_epi16(_mm_loadu_si128(at), openings);
    const __m128i high = _mm_cmpeq_epi16(_mm_loadu_si128(at + 1), openings);
    const auto flagged = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
    if (flagged != 0) return i + static_cast<std::size_t>(std::countr_zero(flagged));
  }
#else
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
#endif
  for (; i < text.size(); ++i)
    if (text[i] == u'[') return i;
  return std::u16string_view::npos;
}

namespace {

// The end of the group that starts at `begin` (a "["), or 0 when none does.
// `stop` is set to where the attempt failed, so the caller can resume there.
template <TextUnit Unit>
std::size_t GroupEnd(std::basic_string_view<Unit> text, std::size_t begin, std::size_t& stop) {
  std::size_t i = begin + 1;
  for (;;) {
    if (ByteAt(text, i) < 0) break;
    i += 2;
    if (i < text.size() && text[i] == ']') return i + 1;
    if (i >= text.size() || text[i] != ' ') break;
    ++i;
  }
  stop = i;
  return 0;
}

// Calls `take` with each group of `text`, from left to right.
template <TextUnit Unit, typename Take>
void ForEachByteGroup(std::basic_string_view<Unit> text, Take take) {
  std::size_t i = FindGroupOpening(text, 0);
  while (i != std::basic_string_view<Unit>::npos) {
    std::size_t stop = i + 1;
    if (const std::size_t end = GroupEnd(text, i, stop); end != 0) {
      take(Stretch{i, end});
      stop = end;
    }
    // What a failed attempt read holds no "[", so the next may start at `stop`.
    i = FindGroupOpening(text, stop);
  }
}

}  // namespace

template <TextUnit Unit>
std::vector<Stretch> FindByteGroups(std::basic_string_view<Unit> text) {
  std::vector<Stretch> groups;
  ForEachByteGroup(text, [&](const Stretch& group) { groups.push_back(group); });
  return groups;
}

template <TextUnit Unit>
std::size_t GameByteSize(std::basic_string_view<Unit> text) {
  std::size_t size = text.size();
  ForEachByteGroup(
      text, [&](const Stretch& group) { size -= (group.end - group.begin) - ByteCount(group); });
  return size;
}

template std::vector<Stretch> FindByteGroups(std::u16string_view);
template std::vector<Stretch> FindByteGroups(std::string_view);
template std::size_t GameByteSize(std::u16string_view);
template std::size_t GameByteSize(std::string_view);

}  // namespace morvane

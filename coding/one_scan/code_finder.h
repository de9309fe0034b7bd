// Finds every dictionary code in a text at once, for the decompress pass.
//
// A code is "[", a byte in two hexadecimal digits, a blank, a second byte,
// "]" (notation.h).  So an occurrence begins at a "[", no two overlap
// (none holds a "[" past its first unit), and the two bytes, read in
// either case, name the code: one lookup at each "[" replaces a scan of
// every unit.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "coding/notation.h"
#include "search/text_units.h"

namespace morvane {

class CodeFinder {
 public:
  // Throws std::invalid_argument unless every code has that form and no
  // two codes write the same bytes.
  explicit CodeFinder(std::span<const std::u16string_view> codes);

  // Calls found(code, begin) for every occurrence, ignoring ASCII case, of
  // every code in `text`, left to right.  `code` indexes the constructor's
  // list.
  template <TextUnit Unit, class Found>
  void Scan(std::basic_string_view<Unit> text, Found found) const;

 private:
  // A digit's value, or a flag above every value's bits, for any unit, so
  // that one test of the four or-ed together finds a unit that is none.
  static constexpr std::uint32_t kNotDigit = 0x10;
  static constexpr std::array<std::uint8_t, 128> kDigitOf = [] {
    std::array<std::uint8_t, 128> digit{};
    for (std::size_t unit = 0; unit < digit.size(); ++unit) {
      const int value = HexDigitValue(static_cast<char16_t>(unit));
      digit[unit] = static_cast<std::uint8_t>(value < 0 ? 0x10 : value);
    }
    return digit;
  }();
  template <TextUnit Unit>
  static std::uint32_t DigitOf(Unit unit) {
    return UnitValue(unit) < 128 ? kDigitOf[UnitValue(unit)] : kNotDigit;
  }
  // Bit k set where units[k] is a "[", for k below 16.
  static std::uint32_t OpeningsIn16(const char* units) {
#if defined(__SSE2__)
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('['))));
#else
    std::uint32_t mask = 0;
    for (std::size_t k = 0; k < 16; ++k) mask |= static_cast<std::uint32_t>(units[k] == '[') << k;
    return mask;
#endif
  }
  static std::uint32_t OpeningsIn16(const char16_t* units) {
#if defined(__SSE2__)
    const __m128i openings = _mm_set1_epi16(static_cast<short>(u'['));
    const auto* at = reinterpret_cast<const __m128i*>(units);
    const __m128i low = _mm_cmpeq_epi16(_mm_loadu_si128(at), openings);
    const __m128i high = _mm_cmpeq_epi16(_mm_loadu_si128(at + 1), openings);
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
#else
    std::uint32_t mask = 0;
    for (std::size_t k = 0; k < 16; ++k) mask |= static_cast<std::uint32_t>(units[k] == u'[') << k;
    return mask;
#endif
  }

  std::vector<std::uint16_t> codeOf_;  // code + 1 for each two bytes, 0: none
};

template <TextUnit Unit, class Found>
void CodeFinder::Scan(std::basic_string_view<Unit> text, Found found) const {
  if (text.size() < kCodeLength) return;
  const Unit* const units = text.data();
  const std::size_t lastBegin = text.size() - kCodeLength;  // no code begins past it
  const std::uint16_t* const codeOf = codeOf_.data();
  // At a "[" at or before lastBegin.  Most "[" in a compressed text open a
  // code, so the four digits are tested at once.
  auto tryAt = [&](std::size_t at) {
    const Unit* const code = units + at;
    const std::uint32_t a = DigitOf(code[1]), b = DigitOf(code[2]), c = DigitOf(code[4]),
                        d = DigitOf(code[5]);
    const bool framed = code[3] == ' ' && code[6] == ']';
    if (!framed || ((a | b | c | d) & kNotDigit) != 0) return;
    const std::uint32_t bytes = a << 12 | b << 8 | c << 4 | d;
    if (codeOf[bytes] != 0) found(codeOf[bytes] - 1u, at);
  };
  // Sixteen units at a time, each "[" in them taken from a mask: most
  // blocks of a compressed text hold one or two.
  std::size_t block = 0;
  for (; block + 16 <= lastBegin + 1; block += 16) {
    for (std::uint32_t mask = OpeningsIn16(units + block); mask != 0; mask &= mask - 1)
      tryAt(block + static_cast<std::size_t>(std::countr_zero(mask)));
  }
  for (std::size_t at = block; at <= lastBegin; ++at)
    if (units[at] == '[') tryAt(at);
}

}  // namespace morvane

// InString: the case-insensitive substring search behind every replace-all.
//
// The search reduces UTF-16 code units to 8-bit values through a character
// map built on Windows-1252 and scans in the manner of Boyer-Moore-Horspool.
// Its notion of "equal" is deliberately loose and is part of the contract:
//
//   * The text code unit under the pattern's last code unit is compared
//     through the map: the two must map to the same value, or to case
//     partners (A/a ... Z/z, Š/š, Œ/œ, Ž/ž, Ÿ/ÿ, À/à ... Þ/þ except ×/÷).
//   * Every other code unit is compared by its low byte, ignoring bit 5:
//     (a ^ b) & 0xDF == 0.  So "@" equals "`", "[" equals "{", a blank
//     equals U+0000, and U+0141 equals "A" in those positions.
//   * The skip steps consult the map only, so a window that the looser
//     comparison would accept can be jumped over; the answer is the first
//     window, in the order the scan visits windows, that passes both tests.
//
// Code units above U+2122 have no Windows-1252 byte and take the value 0,
// like every other code unit without one.  A text may also be held as
// Windows-1252 bytes (search/text_units.h): a byte is then compared as the
// UTF-16 unit it decodes to, so its map value is itself and its low byte
// that of its unit (0x8C, "Œ", has the low byte of "R").  The skip table is kept for the
// pattern searched last and rebuilt only when the pattern changes.
//
// An InString serves one caller at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "search/text_units.h"
#include "text/windows1252.h"

namespace morvane {

class InString {
 public:
  // No pattern is cached yet.
  InString() = default;

  // Returns the 1-based position in `text` of the first match of `pattern`
  // that may begin at `start` (>= 1) or later, or 0 when there is none.
  // An empty text or an empty pattern gives 0 and leaves the cached table
  // as it was.  Every `compare` mode behaves as mode 1, the comparison
  // described above.  `text` must hold fewer than 2^31 code units.
  template <TextUnit Unit>
  std::int32_t Find(std::int32_t start, std::basic_string_view<Unit> text,
                    std::u16string_view pattern, std::int32_t compare);
  std::int32_t Find(std::int32_t start, std::u16string_view text, std::u16string_view pattern,
                    std::int32_t compare) {
    return Find<char16_t>(start, text, pattern, compare);
  }

  // The pieces the replace-all engines scan with.  Prepare() caches
  // `pattern` (non-empty) and its skip table unless it is cached already.
  void Prepare(std::u16string_view pattern);
  std::u16string_view pattern() const { return cachedPattern; }
  // How far the scan moves when `unit` lies under the pattern's last code
  // unit; 0 marks a candidate window.
  template <TextUnit Unit>
  std::int32_t Skip(Unit unit) const {
    return skipTable[static_cast<std::size_t>(Map(unit))];
  }
  static std::int32_t Map(char16_t unit) { return unit < kCharMap.size() ? kCharMap[unit] : 0; }
  static std::int32_t Map(char byte) { return static_cast<std::int32_t>(UnitValue(byte)); }

  // The comparison of a window's last unit: the map makes the two units
  // equal or case partners.
  template <TextUnit A, TextUnit B>
  static bool MapEqual(A a, B b) {
    return Map(a) == Map(b) || CasePartner(Map(a)) == Map(b);
  }
  // The comparison of every other unit: by the low byte with bit 5
  // cleared, the unit's low key.
  static unsigned LowByte(char16_t unit) { return unit & 0xFFu; }
  static unsigned LowByte(char byte) { return kLowBytes[UnitValue(byte)]; }
  template <TextUnit Unit>
  static unsigned LowKey(Unit unit) {
    return LowByte(unit) & 0xDFu;
  }
  template <TextUnit A, TextUnit B>
  static bool LowByteEqual(A a, B b) {
    return ((LowByte(a) ^ LowByte(b)) & 0xDF) == 0;
  }

  // Whether `window` passes both tests against `pattern`, which is as long
  // and not empty: what the search takes for a match wherever it looks.
  template <TextUnit Unit, TextUnit PatternUnit>
  static bool Matches(std::basic_string_view<Unit> window,
                      std::basic_string_view<PatternUnit> pattern) {
    const std::size_t last = pattern.size() - 1;
    return MapEqual(window[last], pattern[last]) &&
           RestEqual([window](std::size_t i) { return window[i]; }, last, pattern.data(), last);
  }

  // One step of the scan of the prepared pattern through the text that
  // `at(i)` reads (0-based): whether the window ending at `e` passes both
  // tests, and the window end the scan visits next unless it takes it.
  struct Step {
    bool passes;
    std::size_t next;
  };
  template <class At>
  Step StepFrom(std::size_t e, At at) const {
    return StepFrom(e, at, cachedPattern.data(), static_cast<std::size_t>(cachedLength) - 1);
  }

  // Scans the text that `at(i)` reads (`size` code units) for the prepared
  // pattern, step by step, starting with the window whose last code unit
  // is at `end`.  Every window end visited is reported to `visit(e)`; a
  // window that passes both tests is offered to `accept(e)`, and one it
  // refuses counts as failed.  Returns the accepted window's end, or
  // `size` when the scan runs off the text.
  template <class At, class Visit, class Accept>
  std::size_t Scan(std::size_t end, std::size_t size, At at, Visit visit, Accept accept) const {
    const char16_t* pattern = cachedPattern.data();
    const std::size_t last = static_cast<std::size_t>(cachedLength) - 1;
    for (std::size_t e = end; e < size;) {
      visit(e);
      const Step step = StepFrom(e, at, pattern, last);
      if (step.passes && accept(e)) return e;
      e = step.next;
    }
    return size;
  }

 private:
  static constexpr std::size_t kMappedUnits = 8483;  // U+0000 to U+2122

  // The low byte of each byte's character.
  static constexpr std::array<unsigned char, 256> kLowBytes = [] {
    std::array<unsigned char, 256> low{};
    for (std::size_t byte = 0; byte < 256; ++byte)
      low[byte] = static_cast<unsigned char>(
          text::Windows1252ToUnit(static_cast<unsigned char>(byte)) & 0xFF);
    return low;
  }();

  // The character map: a unit's Windows-1252 byte, or 0.
  static constexpr std::array<std::int32_t, kMappedUnits> kCharMap = [] {
    std::array<std::int32_t, kMappedUnits> map{};
    for (std::size_t unit = 0; unit < 256; ++unit) map[unit] = static_cast<std::int32_t>(unit);
    for (std::size_t byte = 0x80; byte <= 0x9F; ++byte)
      map[text::kWindows1252High[byte - 0x80]] = static_cast<std::int32_t>(byte);
    return map;
  }();

  // The mapped value of the same letter in the other case, or -1.
  static constexpr std::int32_t CasePartner(std::int32_t value) {
    // A-Z, and À-Þ but ×, stand 32 below their lower case.
    if ((value >= 'A' && value <= 'Z') || (value >= 192 && value <= 222 && value != 215))
      return value + 32;
    if ((value >= 'a' && value <= 'z') || (value >= 224 && value <= 254 && value != 247))
      return value - 32;
    if (value == 138 || value == 140 || value == 142) return value + 16;  // Š Œ Ž
    if (value == 154 || value == 156 || value == 158) return value - 16;  // š œ ž
    if (value == 159) return 255;                                         // Ÿ ÿ
    if (value == 255) return 159;
    return -1;
  }

  template <class At, TextUnit PatternUnit>
  Step StepFrom(std::size_t e, At at, const PatternUnit* pattern, std::size_t last) const {
    const std::int32_t k = Skip(at(e));
    if (k != 0) return {false, e + static_cast<std::size_t>(k)};
    return {RestEqual(at, e, pattern, last), e + 1};
  }

  // Whether the units before the window end `e`, as `at` reads them, pass
  // the low-byte comparison with those before the pattern's `last` unit,
  // compared from the end backward.
  template <class At, TextUnit PatternUnit>
  static bool RestEqual(At at, std::size_t e, const PatternUnit* pattern, std::size_t last) {
    std::size_t i = 1;
    while (i <= last && LowByteEqual(at(e - i), pattern[last - i])) ++i;
    return i > last;
  }

  std::array<std::int32_t, 256> skipTable{};
  std::u16string cachedPattern;  // empty: none cached yet
  std::int32_t cachedLength = 0;
};

template <TextUnit Unit>
std::int32_t InString::Find(std::int32_t start, std::basic_string_view<Unit> text,
                            std::u16string_view pattern, std::int32_t /*compare*/) {
  if (text.empty() || pattern.empty()) return 0;
  Prepare(pattern);
  const std::size_t size = text.size();
  const std::size_t end =
      static_cast<std::size_t>(cachedLength) + static_cast<std::size_t>(start) - 2;
  const std::size_t found = Scan(
      end, size, [text](std::size_t i) { return text[i]; }, [](std::size_t) {},
      [](std::size_t) { return true; });
  if (found >= size) return 0;
  return static_cast<std::int32_t>(found) - cachedLength + 2;
}

}  // namespace morvane

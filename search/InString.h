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
// like every other code unit without one.  The skip table is kept for the
// pattern searched last and rebuilt only when the pattern changes.
//
// An InString serves one caller at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace morvane {

class InString {
 public:
  // Builds the character map.  No pattern is cached yet.
  InString();

  // Returns the 1-based position in `text` of the first match of `pattern`
  // that may begin at `start` (>= 1) or later, or 0 when there is none.
  // An empty text or an empty pattern gives 0 and leaves the cached table
  // as it was.  Every `compare` mode behaves as mode 1, the comparison
  // described above.  `text` must hold fewer than 2^31 code units.
  std::int32_t Find(std::int32_t start, std::u16string_view text, std::u16string_view pattern,
                    std::int32_t compare);

  // The pieces the replace-all engines scan with.  Prepare() caches
  // `pattern` (non-empty) and its skip table unless it is cached already.
  void Prepare(std::u16string_view pattern);
  std::u16string_view pattern() const { return cachedPattern; }
  // How far the scan moves when `unit` lies under the pattern's last code
  // unit; 0 marks a candidate window.
  std::int32_t Skip(char16_t unit) const { return skipTable[Map(unit)]; }
  std::int32_t Map(char16_t unit) const { return unit < charMap.size() ? charMap[unit] : 0; }
  static bool LowByteEqual(char16_t a, char16_t b) { return ((a ^ b) & 0xDF) == 0; }

  // Scans the text that `at(i)` reads (0-based, `size` code units) for the
  // prepared pattern, starting with the window whose last code unit is at
  // `end`.  Every window end visited is reported to `visit(e)`; a window
  // that passes both tests is offered to `accept(e)`, and one it refuses
  // counts as failed.  Returns the accepted window's end, or `size` when
  // the scan runs off the text.
  template <class At, class Visit, class Accept>
  std::size_t Scan(std::size_t end, std::size_t size, At at, Visit visit, Accept accept) const;

 private:
  static constexpr std::size_t kMappedUnits = 8483;  // U+0000 to U+2122

  std::array<std::int32_t, kMappedUnits> charMap{};
  std::array<std::int32_t, 256> skipTable{};
  std::u16string cachedPattern;  // empty: none cached yet
  std::int32_t cachedLength = 0;
};

template <class At, class Visit, class Accept>
std::size_t InString::Scan(std::size_t end, std::size_t size, At at, Visit visit,
                           Accept accept) const {
  const std::size_t last = static_cast<std::size_t>(cachedLength) - 1;
  const char16_t* pat = cachedPattern.data();
  std::size_t e = end;
  while (e < size) {
    visit(e);
    const std::int32_t k = Skip(at(e));
    if (k != 0) {
      e += static_cast<std::size_t>(k);
      continue;
    }
    std::size_t i = 1;
    while (i <= last && LowByteEqual(at(e - i), pat[last - i])) ++i;
    if (i > last && accept(e)) return e;
    e += 1;
  }
  return size;
}

}  // namespace morvane

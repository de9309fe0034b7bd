/*
 * Decides where a text may be split so that its pieces can be parsed independently. A set of the
 * units that may not end a piece is derived from the table's rows and read through the table, once
 * for 16-bit units and once for bytes. The scan for a piece's end steps over units in that set and
 * stops behind the first one outside it, so the cut unit stays with the piece it ends.
 */
#include "coding/lossless/parse_pieces.h"

#include <algorithm>
#include <bitset>
#include <limits>
#include <memory>

#include "coding/dictionary.h"
#include "coding/notation.h"
#include "search/InString.h"
#include "text/windows1252.h"

namespace morvane {
namespace {

constexpr std::size_t kUnits = std::size_t{std::numeric_limits<char16_t>::max()} + 1;

// The units that a phrase, a group or a look-alike can hold.  A look-alike
// ends in "]" and agrees with a code in the low key of every other unit.
// Built once for each table and kept with it.
struct HeldUnits final : Table::Derived {
  explicit HeldUnits(const Table& table) {
    std::bitset<256> codeKeys;
    for (const Row& row : table) {
      for (const char16_t unit : row.code.substr(0, kCodeLength - 1))
        codeKeys.set(InString::LowKey(unit));
    }
    // The counter is wider than char16_t, which would wrap to 0 after 65535 and never end the
    // loop.
    for (std::size_t unit = 0; unit < kUnits; ++unit) {
      const auto u = static_cast<char16_t>(unit);
      units[unit] = u == u']' || IsGroupUnit(u) || codeKeys[InString::LowKey(u)];
    }
    for (const Row& row : table)
      for (const char16_t unit : row.phrase) units.set(unit);
    // Reads `units`, so it must run after the phrases' units are added, or bytes found only in
    // phrases would count as cut units.
    for (std::size_t byte = 0; byte < bytes.size(); ++byte)
      bytes[byte] = units[text::Windows1252ToUnit(static_cast<unsigned char>(byte))];
  }
  std::bitset<kUnits> units;
  std::bitset<256> bytes;  // each byte as the character it stands for
};

const HeldUnits& HeldUnitsOf(const Table& table) {
  return table.Derive<HeldUnits>(kLosslessPiecesSlot,
                                 [&] { return std::make_unique<HeldUnits>(table); });
}

bool Held(const HeldUnits& held, char16_t unit) {
  return held.units[unit];
}
bool Held(const HeldUnits& held, char byte) {
  return held.bytes[UnitValue(byte)];
}

}  // namespace

bool IsCutUnit(const Table& table, char16_t unit) {
  return !Held(HeldUnitsOf(table), unit);
}

bool IsCutUnit(const Table& table, char byte) {
  return !Held(HeldUnitsOf(table), byte);
}

template <TextUnit Unit>
std::size_t BehindCutUnit(const Table& table, std::basic_string_view<Unit> str, std::size_t from) {
  // Fetched once here rather than through IsCutUnit, which asks the table again for each unit.
  const HeldUnits& held = HeldUnitsOf(table);
  for (std::size_t i = from; i < str.size(); ++i)
    if (!Held(held, str[i])) return i + 1;
  return str.size();
}

template <TextUnit Unit>
std::size_t PieceEnd(const Table& table, std::basic_string_view<Unit> str, std::size_t begin,
                     std::size_t pieceSize) {
  // A size of 0 counts as 1, since 0 - 1 would wrap.
  const std::size_t into = std::max<std::size_t>(pieceSize, 1) - 1;
  // With `begin` 10 and `pieceSize` 4 the search starts at unit 13, so the piece ends at 14 or
  // later unless the text ends first. Taking the smaller offset keeps the start within the text;
  // `begin` must not exceed the text's size, or the subtraction wraps.
  return BehindCutUnit(table, str, begin + std::min(into, str.size() - begin));
}

template std::size_t BehindCutUnit<char16_t>(const Table&, std::u16string_view, std::size_t);
template std::size_t BehindCutUnit<char>(const Table&, std::string_view, std::size_t);
template std::size_t PieceEnd<char16_t>(const Table&, std::u16string_view, std::size_t,
                                        std::size_t);
template std::size_t PieceEnd<char>(const Table&, std::string_view, std::size_t, std::size_t);

}  // namespace morvane

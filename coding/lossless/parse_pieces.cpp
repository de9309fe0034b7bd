#include "coding/lossless/parse_pieces.h"

#include <algorithm>
#include <bitset>
#include <limits>
#include <memory>

#include "coding/dictionary.h"
#include "coding/notation.h"
#include "search/InString.h"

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
    for (std::size_t unit = 0; unit < kUnits; ++unit) {
      const auto u = static_cast<char16_t>(unit);
      units[unit] = u == u']' || IsGroupUnit(u) || codeKeys[InString::LowKey(u)];
    }
    for (const Row& row : table)
      for (const char16_t unit : row.phrase) units.set(unit);
  }
  std::bitset<kUnits> units;
};

const std::bitset<kUnits>& HeldUnitsOf(const Table& table) {
  return table
      .Derive<HeldUnits>(kLosslessPiecesSlot, [&] { return std::make_unique<HeldUnits>(table); })
      .units;
}

}  // namespace

bool IsCutUnit(const Table& table, char16_t unit) {
  return !HeldUnitsOf(table)[unit];
}

std::size_t BehindCutUnit(const Table& table, std::u16string_view str, std::size_t from) {
  const std::bitset<kUnits>& held = HeldUnitsOf(table);
  const auto cut = std::find_if(str.begin() + static_cast<std::ptrdiff_t>(from), str.end(),
                                [&held](char16_t unit) { return !held[unit]; });
  return cut == str.end() ? str.size() : static_cast<std::size_t>(cut - str.begin()) + 1;
}

std::size_t PieceEnd(const Table& table, std::u16string_view str, std::size_t begin,
                     std::size_t pieceSize) {
  const std::size_t into = std::max<std::size_t>(pieceSize, 1) - 1;
  return BehindCutUnit(table, str, begin + std::min(into, str.size() - begin));
}

}  // namespace morvane

// ASCII letter case, the one fold that the automata and the passes share.
// (The search's own case partners, through Windows-1252, are InString's.)
#pragma once

#include "search/text_units.h"

namespace morvane {

template <TextUnit Unit>
constexpr bool IsAsciiUpper(Unit unit) {
  return unit >= 'A' && unit <= 'Z';
}
template <TextUnit Unit>
constexpr bool IsAsciiLower(Unit unit) {
  return unit >= 'a' && unit <= 'z';
}

template <TextUnit Unit>
constexpr Unit AsciiLower(Unit unit) {
  return IsAsciiUpper(unit) ? static_cast<Unit>(unit + 32) : unit;
}

template <TextUnit Unit>
constexpr Unit AsciiUpper(Unit unit) {
  return IsAsciiLower(unit) ? static_cast<Unit>(unit - 32) : unit;
}

}  // namespace morvane

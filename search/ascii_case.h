// ASCII letter case, the one fold that the automata and the passes share.
// (The search's own case partners, through Windows-1252, are InString's.)
#pragma once

namespace morvane {

constexpr bool IsAsciiUpper(char16_t unit) {
  return unit >= u'A' && unit <= u'Z';
}
constexpr bool IsAsciiLower(char16_t unit) {
  return unit >= u'a' && unit <= u'z';
}

constexpr char16_t AsciiLower(char16_t unit) {
  return IsAsciiUpper(unit) ? static_cast<char16_t>(unit + 32) : unit;
}

constexpr char16_t AsciiUpper(char16_t unit) {
  return IsAsciiLower(unit) ? static_cast<char16_t>(unit - 32) : unit;
}

}  // namespace morvane

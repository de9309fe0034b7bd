// Dialogue in an invented language, which the built-in rows, chosen for
// English, fit badly: the text a table trained for it must do better on.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

namespace morvane::testing {

// `lines` lines of three to eight words, each line ended by CR LF.
inline std::u16string InventedScript(std::size_t lines, unsigned seed) {
  static constexpr std::u16string_view kWords[] = {
      u"vrask",  u"Quimtel", u"zorbax", u"thlyp",  u"ogmundir", u"kvertasz",
      u"plonk",  u"yzzig",   u"Drumaq", u"ixolt",  u"brennuk",  u"skoj"};
  std::mt19937 draw(seed);
  std::u16string text;
  for (std::size_t line = 0; line < lines; ++line) {
    text += u'@';
    const std::size_t words = 3 + draw() % 6;
    for (std::size_t w = 0; w < words; ++w) {
      if (w > 0) text += u' ';
      text += kWords[draw() % std::size(kWords)];
    }
    text += draw() % 2 ? u"!\r\n" : u"?\r\n";
  }
  return text;
}

}  // namespace morvane::testing

// Random texts that read like a game's dialogue script: lines opened by
// "@", sentences of common words, now and then a name, a shouted word in
// capitals, a control code and a line break.  No dictionary code.
#pragma once

#include <random>
#include <string>

namespace morvane::oracle {

// About `lines` lines drawn with `random`.
std::u16string DialogueText(std::mt19937& random, int lines);

}  // namespace morvane::oracle

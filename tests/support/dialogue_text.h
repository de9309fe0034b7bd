// Random texts that read like a game's dialogue script: lines opened by
// "@", sentences of common words, now and then a name, a shouted word in
// capitals, a control code, and CR LF line breaks.  No dictionary code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace morvane::oracle {

// Whole lines drawn with `random`, at least `units` code units of them.
// With `confusable`, one line in about twenty carries a unit that the
// search's loose comparison confuses with a phrase's or a code's: a grave
// accent for the leading "@", BEL for an apostrophe, BS for a blank, or a
// "{" in front of a word.
std::u16string DialogueText(std::mt19937& random, std::size_t units, bool confusable = false);

// The same from a generator seeded with `seed`.
inline std::u16string DialogueText(std::size_t units, bool confusable, std::uint32_t seed = 1) {
  std::mt19937 random(seed);
  return DialogueText(random, units, confusable);
}

}  // namespace morvane::oracle

// Generated dialogue in the manner of a game script: lines that start with
// "@", everyday English with contractions and asides, CR LF breaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace morvane::bench {

// About `units` code units of dialogue (whole lines), the same for the same
// seed.  With `confusable`, one line in about twenty carries a unit that
// the search's loose comparison confuses with a phrase's or a code's: a
// grave accent for the leading "@", BEL for an apostrophe, BS for "(", or
// a "{" in front of a word.
std::u16string DialogueText(std::size_t units, bool confusable, std::uint32_t seed = 1);

}  // namespace morvane::bench

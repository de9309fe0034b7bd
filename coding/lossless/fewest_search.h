// The search that makes the lossless mode's answer near look-alikes the
// fewest game bytes, not only a form that comes back: every parse of the
// head (exact phrases as codes, none over a group), taken in order of its
// bytes, each put to the real decompress pass, until one comes back or
// none can beat the answer at hand (DESIGN.md, the lossless mode).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "coding/dictionary.h"
#include "coding/lossless/code_lookalikes.h"
#include "coding/lossless/exact_parse.h"
#include "coding/notation.h"
#include "search/InString.h"
#include "search/text_units.h"

namespace morvane {

struct FewestSearch {
  // A parse with fewer bytes than the answer at hand whose decompress is
  // the head, the fewest such; nothing where none was found.
  std::optional<std::vector<WrittenCode>> codes;
  // Whether the search went through every parse it had to: then `codes`,
  // or else the answer at hand (or, without one, the refusal), is the
  // fewest of all parses that come back.
  bool complete = false;
};

// `bytes`: the game bytes of the answer at hand, nothing where the head
// has none (it is refused).  `groups` and `lookalikes` are the head's.
// The head is in either width.
template <TextUnit Unit>
FewestSearch SearchFewest(const Table& table, InString& search, std::basic_string_view<Unit> head,
                          const std::vector<Stretch>& groups,
                          const std::vector<CodeLookalike>& lookalikes,
                          std::optional<std::size_t> bytes);

// Whether no parse of `head` can keep the row of `taken`, a look-alike
// that the decompress pass takes in the text as given, off it: then the
// text is refused for certain.  False where that is not shown.
template <TextUnit Unit>
bool NoParseKeepsItsRowOff(const Table& table, InString& search, std::basic_string_view<Unit> head,
                           const std::vector<Stretch>& groups, const CodeLookalike& taken);

}  // namespace morvane

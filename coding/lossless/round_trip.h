// The lossless mode's parse of the text up to its last look-alike of a
// code: one that the decompress pass brings back (DESIGN.md, the lossless
// mode), found with the whole of that stretch at hand.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "coding/dictionary.h"
#include "coding/lossless/exact_parse.h"
#include "coding/notation.h"
#include "search/InString.h"
#include "search/text_units.h"

namespace morvane {

struct RoundTripCodes {
  // Set, and `codes` empty, where the decompress pass finds a code in the
  // text as given and no parse that comes back was found: the stretch it
  // takes (FindExpandableCode).
  std::optional<Stretch> expandableCode;
  std::vector<WrittenCode> codes;  // in text order
  // Whether the codes (or the refusal) are known to be the fewest bytes of
  // all parses that come back; false where the search near look-alikes
  // reached its bound first.
  bool fewest = true;
};

// The codes of the parse of `str` before `end`: the text's end, or a place
// behind a cut unit (parse_pieces.h) past every look-alike in `str`, from
// which the text is parsed freely (ParseExactly) and comes back as it is.
// What is found does not depend on where that place is.
// The codes are those of `table`'s rows; the text is in either width.
template <TextUnit Unit>
RoundTripCodes ParseForRoundTrip(const Table& table, InString& search,
                                 std::basic_string_view<Unit> str, std::size_t end);
inline RoundTripCodes ParseForRoundTrip(const Table& table, InString& search,
                                        std::u16string_view str, std::size_t end) {
  return ParseForRoundTrip<char16_t>(table, search, str, end);
}

}  // namespace morvane

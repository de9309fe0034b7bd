// The replace-all engine: one row of a pass, in one left-to-right scan.
//
// The result is what searching again from position 1 after every splice
// would give, but each row costs time linear in the text: after a splice at
// window start s, a scan from position 1 would retrace the previous scan up
// to its first window end at or past s, so the scan resumes there, and the
// row's new text is built once, by appending.
//
// In every form a match may not begin before the end of the last
// replacement the call inserted: such a window counts as failed and the
// scan moves on by one.  That changes nothing for the dictionary's rows,
// whose strings never match over their own counterpart, and makes every
// call end.  An empty `look` finds nothing.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "coding/notation.h"
#include "search/InString.h"
#include "search/text_units.h"

namespace morvane {

// A scan over a text in pieces, handed from one piece to the next.
struct PieceScan {
  // On entry the first window end to visit, in place of the end of the
  // first window; on return the window end, at or past the end of the new
  // piece, at which the scan left it.  Where the piece before ends in a
  // code unit that no window can hold, the scan then visits what it would
  // visit in the whole text.
  std::size_t end = 0;
  // On return, where the replaced stretches began in the piece as it was
  // on entry, in text order.
  std::vector<std::size_t> replacedAt;
};

// The replace-alls of one caller, through its search, sharing storage from
// one call to the next, on texts of one width (a row's `look` is ASCII,
// its `replace` in the text's units).  Each returns the number of
// replacements made.
template <TextUnit Unit>
class Replacer {
 public:
  using String = std::basic_string<Unit>;
  using View = std::basic_string_view<Unit>;

  explicit Replacer(InString& search) : search_(search) {}

  // Replaces, in `txt`, every match that the search finds of `look` by
  // `replace`: the decompress pass's form.
  std::size_t ReplaceAll(String& txt, std::u16string_view look,
                         View replace);

  // The same, but no match may overlap one of `groups` (sorted, disjoint
  // stretches of `txt`): the compress pass's form.  On return `groups`
  // lists the same stretches in the new `txt`, merged in text order with
  // the inserted replacements, which later rows must not match over either.
  std::size_t ReplaceAllOutside(String& txt, std::u16string_view look,
                                View replace, std::vector<Stretch>& groups);

  // The same over one piece of a text, `scan` carrying the scan from the
  // piece before; no match may overlap one of `groups` (sorted, disjoint
  // stretches of `piece`, none for the decompress pass).
  std::size_t ReplaceAllInPiece(String& piece, std::u16string_view look,
                                View replace, std::span<const Stretch> groups,
                                PieceScan& scan);

 private:
  // The one scan behind the three forms: `groups` guarded, the guards in
  // the new text written to `newGroups` when given, the scan carried in
  // `scan` when given.
  std::size_t Run(String& txt, std::u16string_view look, View replace,
                  std::span<const Stretch> groups, std::vector<Stretch>* newGroups,
                  PieceScan* scan);

  InString& search_;
  String scratch_;  // swapped with the text a call rewrites
  std::vector<Stretch> moved_;
};

extern template class Replacer<char16_t>;
extern template class Replacer<char>;

}  // namespace morvane

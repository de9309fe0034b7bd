// The row-by-row engine: the two passes as one replace-all for each row in
// turn (replace_all.h).  The one-scan engine gives the same results and
// falls back on this engine where the search's loose comparison could
// matter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "coding/dictionary.h"
#include "search/InString.h"
#include "search/text_units.h"

namespace morvane {

// The replace-all of the compress pass: every match of `txtLook` in `txt`
// not overlapping a bracketed byte group becomes `txtReplace`.
void Compress(InString& search, std::u16string& txt, std::u16string_view txtLook,
              std::u16string_view txtReplace);

// The replace-all of the decompress pass: every match of `txtLook` in
// `txt` becomes `txtReplace`.  The two strings come in the other order.
void Decompress(InString& search, std::u16string& txt, std::u16string_view txtReplace,
                std::u16string_view txtLook);

// `replaced`, when given, receives the codes written or expanded.  The
// rows are `table`'s; the text is in either width.
template <TextUnit Unit>
std::basic_string<Unit> CompressRowByRow(InString& search, std::basic_string_view<Unit> str,
                                         std::size_t* replaced, const Table& table);
template <TextUnit Unit>
std::basic_string<Unit> DecompressRowByRow(InString& search, std::basic_string_view<Unit> str,
                                           std::size_t* replaced, const Table& table);
inline std::u16string CompressRowByRow(InString& search, std::u16string_view str,
                                       std::size_t* replaced = nullptr,
                                       const Table& table = Table::BuiltIn()) {
  return CompressRowByRow<char16_t>(search, str, replaced, table);
}
inline std::u16string DecompressRowByRow(InString& search, std::u16string_view str,
                                         std::size_t* replaced = nullptr,
                                         const Table& table = Table::BuiltIn()) {
  return DecompressRowByRow<char16_t>(search, str, replaced, table);
}

}  // namespace morvane

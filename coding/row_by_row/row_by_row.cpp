// The row-by-row engine's passes: one replace-all a row.
#include "coding/row_by_row/row_by_row.h"

#include <type_traits>
#include <vector>

#include "coding/dictionary.h"
#include "coding/notation.h"
#include "coding/row_by_row/replace_all.h"

namespace morvane {
namespace {

// Runs `replaceRow(working, look, put)` for every row in dictionary order,
// with the row's strings in the text's units.
template <TextUnit Unit, class ReplaceRow>
std::basic_string<Unit> EveryRow(const Table& table, std::basic_string_view<Unit> str,
                                 std::size_t* replaced, bool compress, ReplaceRow replaceRow) {
  // Each row rewrites what the rows before it left, so the table's order is part of the result.
  std::basic_string<Unit> working(str), put;
  std::size_t count = 0;
  for (const Row& row : table) {
    const std::u16string_view look = compress ? row.phrase : row.code;
    const std::u16string_view wide = compress ? row.code : row.phrase;
    if constexpr (std::is_same_v<Unit, char16_t>) {
      count += replaceRow(working, look, wide);
    } else {
      // The view passed on points into `put`, which therefore has to outlive the call; the next
      // row overwrites it.
      put = AsciiUnits<Unit>(wide);
      count += replaceRow(working, look, std::basic_string_view<Unit>(put));
    }
  }
  // The sum over all rows; a row that finds nothing adds 0 and leaves the text as it was.
  if (replaced != nullptr) *replaced = count;
  return working;
}

}  // namespace

template <TextUnit Unit>
std::basic_string<Unit> CompressRowByRow(InString& search, std::basic_string_view<Unit> str,
                                         std::size_t* replaced, const Table& table) {
  // The groups change only by the codes the rows write, which the
  // replace-all adds as it goes, so they are found once.
  std::vector<Stretch> groups = FindByteGroups(str);
  Replacer<Unit> replacer(search);
  return EveryRow(table, str, replaced, true, [&](auto& working, auto look, auto put) {
    // Each call must get the groups in the coordinates of the current text, so the same vector
    // goes in and comes back updated. With a group at [5, 12) and a 3-unit phrase at 0 replaced by
    // a 7-unit code, it returns holding [0, 7) and [9, 16).
    return replacer.ReplaceAllOutside(working, look, put, groups);
  });
}

template <TextUnit Unit>
std::basic_string<Unit> DecompressRowByRow(InString& search, std::basic_string_view<Unit> str,
                                           std::size_t* replaced, const Table& table) {
  Replacer<Unit> replacer(search);
  // No stretch is guarded, so a later row may match across text an earlier one put in: "[17[17
  // 77]]" with " ca" for "[17 77]" becomes "[17 ca]", which a later row for that code expands.
  return EveryRow(table, str, replaced, false, [&](auto& working, auto look, auto put) {
    return replacer.ReplaceAll(working, look, put);
  });
}

// The template bodies are in this file, so callers elsewhere link against these instantiations,
// one for each text width.
template std::u16string CompressRowByRow(InString&, std::u16string_view, std::size_t*,
                                         const Table&);
template std::string CompressRowByRow(InString&, std::string_view, std::size_t*, const Table&);
template std::u16string DecompressRowByRow(InString&, std::u16string_view, std::size_t*,
                                           const Table&);
template std::string DecompressRowByRow(InString&, std::string_view, std::size_t*, const Table&);

void Compress(InString& search, std::u16string& txt, std::u16string_view txtLook,
              std::u16string_view txtReplace) {
  // Found afresh on each call, since the stretches must index `txt` as it stands now.
  std::vector<Stretch> groups = FindByteGroups(txt);
  Replacer<char16_t>(search).ReplaceAllOutside(txt, txtLook, txtReplace, groups);
}

void Decompress(InString& search, std::u16string& txt, std::u16string_view txtReplace,
                std::u16string_view txtLook) {
  Replacer<char16_t>(search).ReplaceAll(txt, txtLook, txtReplace);
}

}  // namespace morvane

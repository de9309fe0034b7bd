// The row-by-row engine's passes: one replace-all a row.
#include "coding/row_by_row/row_by_row.h"

#include <vector>

#include "coding/dictionary.h"
#include "coding/notation.h"
#include "coding/row_by_row/replace_all.h"

namespace morvane {
namespace {

// Runs `replaceRow(working, row)` for every row in dictionary order.
template <class ReplaceRow>
std::u16string EveryRow(const Table& table, std::u16string_view str, std::size_t* replaced,
                        ReplaceRow replaceRow) {
  std::u16string working(str);
  std::size_t count = 0;
  for (const Row& row : table) count += replaceRow(working, row);
  if (replaced != nullptr) *replaced = count;
  return working;
}

}  // namespace

std::u16string CompressRowByRow(InString& search, std::u16string_view str, std::size_t* replaced,
                                const Table& table) {
  // The groups change only by the codes the rows write, which the
  // replace-all adds as it goes, so they are found once.
  std::vector<Stretch> groups = FindByteGroups(str);
  Replacer replacer(search);
  return EveryRow(table, str, replaced, [&](std::u16string& working, const Row& row) {
    return replacer.ReplaceAllOutside(working, row.phrase, row.code, groups);
  });
}

std::u16string DecompressRowByRow(InString& search, std::u16string_view str,
                                  std::size_t* replaced, const Table& table) {
  Replacer replacer(search);
  return EveryRow(table, str, replaced, [&](std::u16string& working, const Row& row) {
    return replacer.ReplaceAll(working, row.code, row.phrase);
  });
}

void Compress(InString& search, std::u16string& txt, std::u16string_view txtLook,
              std::u16string_view txtReplace) {
  std::vector<Stretch> groups = FindByteGroups(txt);
  Replacer(search).ReplaceAllOutside(txt, txtLook, txtReplace, groups);
}

void Decompress(InString& search, std::u16string& txt, std::u16string_view txtReplace,
                std::u16string_view txtLook) {
  Replacer(search).ReplaceAll(txt, txtLook, txtReplace);
}

}  // namespace morvane

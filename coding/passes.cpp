#include "coding/passes.h"

#include <vector>

#include "coding/dictionary.h"
#include "coding/notation.h"
#include "coding/one_scan/one_scan.h"
#include "coding/row_by_row/replace_all.h"

namespace morvane {

std::u16string cmp(InString& search, std::u16string_view str, std::size_t* replaced) {
  return CompressInOneScan(search, str, replaced);
}

std::u16string decmp(InString& search, std::u16string_view str, std::size_t* replaced) {
  return DecompressInOneScan(search, str, replaced);
}

std::u16string CompressRowByRow(InString& search, std::u16string_view str, std::size_t* replaced) {
  std::u16string working(str);
  // The groups change only by the codes the rows write, which ReplaceAll
  // adds as it goes, so they are found once.
  std::vector<Stretch> groups = FindByteGroups(working);
  std::u16string scratch;
  std::size_t count = 0;
  for (const Row& row : kDictionary)
    count += ReplaceAll(search, working, row.phrase, row.code, groups, true, scratch);
  if (replaced != nullptr) *replaced = count;
  return working;
}

std::u16string DecompressRowByRow(InString& search, std::u16string_view str,
                                  std::size_t* replaced) {
  std::u16string working(str);
  std::vector<Stretch> none;
  std::u16string scratch;
  std::size_t count = 0;
  for (const Row& row : kDictionary)
    count += ReplaceAll(search, working, row.code, row.phrase, none, false, scratch);
  if (replaced != nullptr) *replaced = count;
  return working;
}

void Compress(InString& search, std::u16string& txt, std::u16string_view txtLook,
              std::u16string_view txtReplace) {
  std::vector<Stretch> groups = FindByteGroups(txt);
  std::u16string scratch;
  ReplaceAll(search, txt, txtLook, txtReplace, groups, false, scratch);
}

void Decompress(InString& search, std::u16string& txt, std::u16string_view txtReplace,
                std::u16string_view txtLook) {
  std::vector<Stretch> none;
  std::u16string scratch;
  ReplaceAll(search, txt, txtLook, txtReplace, none, false, scratch);
}

}  // namespace morvane

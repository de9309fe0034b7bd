// The compress and decompress passes, and the replace-all behind them.
//
// Both passes walk the dictionary's 764 rows in dictionary order, first row
// first, and rewrite the text one row at a time through `search`, so every
// match is found as InString finds it: letter case ignored, plus the loose
// comparison that InString describes.  Each row replaces every match from
// left to right, exactly as searching again from position 1 after every
// splice would.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "search/InString.h"

namespace morvane {

// The compress pass: every row's phrase gives way to the row's code.  No
// phrase is matched over a stretch that overlaps a bracketed byte group
// ("[15 BE]", "[1C 02 01]"), neither one the text held nor a code an
// earlier row wrote, so codes and control codes pass through intact.
// `replaced`, when given, receives the number of codes written.
std::u16string cmp(InString& search, std::u16string_view str, std::size_t* replaced = nullptr);

// The decompress pass: every row's code, its hexadecimal digits in either
// case, gives way to the row's phrase as the dictionary writes it.
// `replaced`, when given, receives the number of codes expanded.
std::u16string decmp(InString& search, std::u16string_view str, std::size_t* replaced = nullptr);

// The same two passes run row by row: one replace-all (replace_all.h) for
// each row in turn.  The one-scan engine behind cmp and decmp gives the
// same results and falls back on this engine's replace-all where the
// search's loose comparison could matter.
std::u16string CompressRowByRow(InString& search, std::u16string_view str,
                                std::size_t* replaced = nullptr);
std::u16string DecompressRowByRow(InString& search, std::u16string_view str,
                                  std::size_t* replaced = nullptr);

// The replace-all of the compress pass: every match of `txtLook` in `txt`
// not overlapping a bracketed byte group becomes `txtReplace`.
void Compress(InString& search, std::u16string& txt, std::u16string_view txtLook,
              std::u16string_view txtReplace);

// The replace-all of the decompress pass: every match of `txtLook` in
// `txt` becomes `txtReplace`.  The two strings come in the other order.
void Decompress(InString& search, std::u16string& txt, std::u16string_view txtReplace,
                std::u16string_view txtLook);

}  // namespace morvane

// The passes: the one public entry of the engines behind them.
//
// The compress pass and the decompress pass walk the dictionary's 764 rows
// in dictionary order, first row first, and rewrite the text one row at a
// time through `search`, so every match is found as InString finds it:
// letter case ignored, plus the loose comparison that InString describes.
// Each row replaces every match from left to right, exactly as searching
// again from position 1 after every splice would.  Three engines stand
// behind this header (see DESIGN.md for which runs when, and why they
// agree): the one-scan engine behind cmp and decmp, the row-by-row
// engine, and the lossless mode.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "coding/notation.h"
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

// How the one-scan engine behind cmp and decmp divides its work.  No
// setting changes a result.
struct EngineSettings {
  // The threads a pass runs on; 0: as many as the cores this process may
  // run on, up to 16.
  unsigned threads = 0;
  // A piece ends at the first cut point past this many code units (at
  // least 1); pieces are rewritten independently.
  std::size_t pieceSize = std::size_t{1} << 13;
};

// cmp and decmp with the work divided as `settings` say.
std::u16string CompressWith(const EngineSettings& settings, InString& search,
                            std::u16string_view str, std::size_t* replaced = nullptr);
std::u16string DecompressWith(const EngineSettings& settings, InString& search,
                              std::u16string_view str, std::size_t* replaced = nullptr);

// The same two passes run row by row: one replace-all for each row in
// turn (row_by_row/replace_all.h).  The one-scan engine gives the same
// results and falls back on this engine's replace-all where the search's
// loose comparison could matter.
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

// The lossless compress pass: the text comes back exactly, in the fewest
// game bytes.  It replaces only stretches equal, code unit for code unit,
// to a row's phrase, never one that overlaps a bracketed byte group, and
// among all such choices makes one with the fewest game bytes (a code 2, a
// group its bytes, every other character 1); of those, the one that, at
// the first place where two differ, takes the longer piece.
//
// Guarantee: decmp(CompressLossless(search, text).text) == text for every
// text in which the decompress pass finds no code (see DESIGN.md).
struct LosslessCompression {
  // Set when the decompress pass finds a code in the text as given
  // (FindExpandableCode): then no compression of it comes back exactly,
  // and `text` is empty.
  std::optional<Stretch> expandableCode;
  std::u16string text;
  std::size_t replaced = 0;  // the codes written
};

// `str` must hold fewer than 2^31 code units, as for InString.  Time and
// memory grow linearly with it.
LosslessCompression CompressLossless(InString& search, std::u16string_view str);

// The leftmost stretch of `text` that the decompress pass's search finds
// for a row's code, or nothing when the pass leaves `text` as it is.  Each
// row's search runs on `text` as given, so the stretch is one the pass
// takes unless an earlier row has changed the text before it.  `text` must
// hold fewer than 2^31 code units, as for InString.
std::optional<Stretch> FindExpandableCode(InString& search, std::u16string_view text);

}  // namespace morvane

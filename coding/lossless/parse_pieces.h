// The pieces of a text that the lossless mode parses independently.
//
// A cut unit is one that no phrase, no bracketed byte group and no look-
// alike of a code can hold, which depends on the table: with the built-in
// rows a line break, "?", "-", "é", among others.  No
// exact phrase, group or look-alike straddles the place behind one, so the
// parse of the text is the parses of the pieces between such places put
// one after the other (DESIGN.md, the lossless mode).
#pragma once

#include <cstddef>
#include <string_view>

#include "coding/dictionary.h"
#include "search/text_units.h"

namespace morvane {

// A byte is a cut unit where the character it stands for is one.
bool IsCutUnit(const Table& table, char16_t unit);
bool IsCutUnit(const Table& table, char byte);

// The place behind the first cut unit at `from` or after, or the text's
// end where there is none.  The text is in either width.
template <TextUnit Unit>
std::size_t BehindCutUnit(const Table& table, std::basic_string_view<Unit> str, std::size_t from);
inline std::size_t BehindCutUnit(const Table& table, std::u16string_view str, std::size_t from) {
  return BehindCutUnit<char16_t>(table, str, from);
}

// The end of the piece of `str` that starts at `begin`: behind the first
// cut unit past `pieceSize` (at least 1) code units into it, or the text's
// end.
template <TextUnit Unit>
std::size_t PieceEnd(const Table& table, std::basic_string_view<Unit> str, std::size_t begin,
                     std::size_t pieceSize);

}  // namespace morvane

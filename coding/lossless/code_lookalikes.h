// Stretches that the decompress pass may take for a dictionary code.
//
// The decompress pass looks for each row's code with InString's loose
// comparison, so it takes for "[15 1E]" not only the code itself but also
// "[15 1e]", "{15 1E]", "[\x11\x15 1E]" or "[15", U+0000, "1E]": the last unit must
// be "]" (no other unit maps to it), every other unit need only agree with
// the code's in its low byte, bit 5 aside.  Such a window is a lookalike of
// the row's code.  No lookalike holds a "]" before its last unit, so two
// never overlap and each belongs to one row.
//
// Whether the pass takes a lookalike also depends on the search's skips,
// which can jump over one: "xxxxxx{15 1E]" decompresses to itself, while
// "{15 1E]" does not.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "coding/dictionary.h"
#include "coding/notation.h"
#include "search/InString.h"
#include "search/text_units.h"

namespace morvane {

struct CodeLookalike {
  Stretch stretch;
  std::size_t row = 0;  // indexes the table's rows
  friend bool operator==(const CodeLookalike&, const CodeLookalike&) = default;
};

// Every lookalike of a code of `table` in `text`, left to right.  The
// text is in either width (search/text_units.h).
template <TextUnit Unit>
std::vector<CodeLookalike> FindCodeLookalikes(const Table& table,
                                              std::basic_string_view<Unit> text);
inline std::vector<CodeLookalike> FindCodeLookalikes(const Table& table, std::u16string_view text) {
  return FindCodeLookalikes<char16_t>(table, text);
}

// The last of them, found from the text's end.
template <TextUnit Unit>
std::optional<CodeLookalike> LastCodeLookalike(const Table& table,
                                               std::basic_string_view<Unit> text);
inline std::optional<CodeLookalike> LastCodeLookalike(const Table& table,
                                                      std::u16string_view text) {
  return LastCodeLookalike<char16_t>(table, text);
}

// FindExpandableCode of passes.h.
template <TextUnit Unit>
std::optional<Stretch> FirstExpandableCode(const Table& table, InString& search,
                                           std::basic_string_view<Unit> text);

}  // namespace morvane

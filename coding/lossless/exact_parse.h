// The exact parse behind the lossless mode: of all the ways to write a
// text's exact phrases (code unit for code unit, none overlapping a
// bracketed byte group) as codes, one with the fewest game bytes, within
// limits on where codes may stand.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "coding/dictionary.h"
#include "coding/notation.h"
#include "search/text_units.h"

namespace morvane {

// A code the parse writes for the exact phrase at `begin` of the text.
struct WrittenCode {
  std::size_t begin = 0;
  std::size_t row = 0;  // indexes the table's rows
  friend bool operator==(const WrittenCode&, const WrittenCode&) = default;
};

struct ParseLimits {
  // Empty, or for each unit of the text the last row whose code may stand
  // over it (-1: none): a code of a later row is not written there.
  std::vector<std::int16_t> lastRow;
  // A code the parse must write, whatever `lastRow` says.
  std::optional<WrittenCode> forced;
};

// `ascii` (a row's phrase or code) appended to `out`, in its units.
template <TextUnit Unit>
void AppendAscii(std::basic_string<Unit>& out, std::u16string_view ascii) {
  out.append(ascii.begin(), ascii.end());
}

// Whether `text` starts with `ascii`, unit for unit: a byte equals an
// ASCII unit only where it is that character.
template <TextUnit Unit>
bool StartsWithAscii(std::basic_string_view<Unit> text, std::u16string_view ascii) {
  return text.size() >= ascii.size() &&
         std::equal(ascii.begin(), ascii.end(), text.begin(),
                    [](char16_t a, Unit unit) { return UnitValue(unit) == a; });
}

// The codes of a parse with the fewest game bytes (a code 2, a group its
// bytes, every other unit 1) within `limits`, in text order; of those, the
// one that, at the first place two differ, takes the longer piece.
// `groups` are the text's (FindByteGroups).  Time and memory linear in the
// text, which is in either width.
template <TextUnit Unit>
std::vector<WrittenCode> ParseExactly(const Table& table, std::basic_string_view<Unit> str,
                                      const std::vector<Stretch>& groups,
                                      const ParseLimits& limits = {});
inline std::vector<WrittenCode> ParseExactly(const Table& table, std::u16string_view str,
                                             const std::vector<Stretch>& groups,
                                             const ParseLimits& limits = {}) {
  return ParseExactly<char16_t>(table, str, groups, limits);
}

// The same codes, each handed to `each` in text order as the parse is read
// back, so that they need not be held together.
template <TextUnit Unit>
void ParseExactlyEach(const Table& table, std::basic_string_view<Unit> str,
                      const std::vector<Stretch>& groups, const ParseLimits& limits,
                      const std::function<void(const WrittenCode&)>& each);

// The text with the phrases of those of `codes` whose row `written` accepts
// replaced by their codes.
template <TextUnit Unit, class Written>
std::basic_string<Unit> WithCodes(const Table& table, std::basic_string_view<Unit> str,
                                  const std::vector<WrittenCode>& codes, Written written) {
  std::basic_string<Unit> out;
  out.reserve(str.size());
  std::size_t copied = 0;
  const std::span<const Row> rows = table.rows();
  for (const WrittenCode& code : codes) {
    if (!written(code.row)) continue;
    out.append(str.substr(copied, code.begin - copied));
    AppendAscii(out, rows[code.row].code);
    copied = code.begin + rows[code.row].phrase.size();
  }
  out.append(str.substr(copied));
  return out;
}
template <class Written>
std::u16string WithCodes(const Table& table, std::u16string_view str,
                         const std::vector<WrittenCode>& codes, Written written) {
  return WithCodes<char16_t, Written>(table, str, codes, written);
}

// The text with all of `codes` written.
template <TextUnit Unit>
std::basic_string<Unit> WithCodes(const Table& table, std::basic_string_view<Unit> str,
                                  const std::vector<WrittenCode>& codes) {
  return WithCodes(table, str, codes, [](std::size_t) { return true; });
}
inline std::u16string WithCodes(const Table& table, std::u16string_view str,
                                const std::vector<WrittenCode>& codes) {
  return WithCodes<char16_t>(table, str, codes);
}

}  // namespace morvane

#include "coding/lossless/code_lookalikes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "coding/dictionary.h"
#include "search/InString.h"

namespace morvane {
namespace {

// The units before a code's "]" as the loose comparison sees them, their
// low keys, packed into one number.
template <TextUnit Unit>
std::uint64_t PackedLowKeys(std::basic_string_view<Unit> head) {
  std::uint64_t key = 0;
  for (const Unit unit : head) key = key << 8 | InString::LowKey(unit);
  return key;
}

struct KeyedCode {
  std::uint64_t key;
  std::size_t row;
};

// Every row's code by its packed low keys, sorted.  Distinct codes differ
// in a digit, and no two digits share a low key, so the keys are distinct.
// Built once for each table and kept with it.
struct KeyedCodes final : Table::Derived {
  explicit KeyedCodes(const Table& table) {
    for (std::size_t row = 0; row < table.size(); ++row)
      codes.push_back({PackedLowKeys(table[row].code.substr(0, kCodeLength - 1)), row});
    std::sort(codes.begin(), codes.end(),
              [](const KeyedCode& a, const KeyedCode& b) { return a.key < b.key; });
  }
  std::vector<KeyedCode> codes;
};

const std::vector<KeyedCode>& KeyedCodesOf(const Table& table) {
  return table
      .Derive<KeyedCodes>(kLosslessLookalikesSlot,
                          [&] { return std::make_unique<KeyedCodes>(table); })
      .codes;
}

// The lookalike whose "]" is at `end` of `text`, if one is.
template <TextUnit Unit>
std::optional<CodeLookalike> LookalikeEndingAt(const std::vector<KeyedCode>& codes,
                                               std::basic_string_view<Unit> text, std::size_t end) {
  const std::size_t begin = end + 1 - kCodeLength;
  if (InString::LowKey(text[begin]) != InString::LowKey(u'[')) return std::nullopt;  // usual
  const std::uint64_t key = PackedLowKeys(text.substr(begin, kCodeLength - 1));
  const auto code = std::lower_bound(codes.begin(), codes.end(), key,
                                     [](const KeyedCode& c, std::uint64_t k) { return c.key < k; });
  if (code == codes.end() || code->key != key) return std::nullopt;
  return CodeLookalike{{begin, end + 1}, code->row};
}

}  // namespace

template <TextUnit Unit>
std::vector<CodeLookalike> FindCodeLookalikes(const Table& table,
                                              std::basic_string_view<Unit> text) {
  const std::vector<KeyedCode>& codes = KeyedCodesOf(table);
  std::vector<CodeLookalike> found;
  // Only "]" itself maps to "]", in either width.
  constexpr Unit kClose = AsciiUnit<Unit>(u']');
  for (std::size_t end = text.find(kClose, kCodeLength - 1); end != text.npos;
       end = text.find(kClose, end + 1))
    if (const std::optional<CodeLookalike> lookalike = LookalikeEndingAt(codes, text, end))
      found.push_back(*lookalike);
  return found;
}

template <TextUnit Unit>
std::optional<CodeLookalike> LastCodeLookalike(const Table& table,
                                               std::basic_string_view<Unit> text) {
  const std::vector<KeyedCode>& codes = KeyedCodesOf(table);
  constexpr Unit kClose = AsciiUnit<Unit>(u']');
  // No "]" before the first window's end can close one.
  for (std::size_t end = text.rfind(kClose); end != text.npos && end + 1 >= kCodeLength;
       end = text.rfind(kClose, end - 1))
    if (const std::optional<CodeLookalike> lookalike = LookalikeEndingAt(codes, text, end))
      return lookalike;
  return std::nullopt;
}

template <TextUnit Unit>
std::optional<Stretch> FirstExpandableCode(const Table& table, InString& search,
                                           std::basic_string_view<Unit> text) {
  // A row's search can only find one of its own lookalikes, and its scan
  // of a text's beginning does not depend on what follows, so each row
  // reads only up to its last lookalike, or to the leftmost stretch found.
  std::vector<std::size_t> reach(table.size(), 0);
  for (const CodeLookalike& lookalike : FindCodeLookalikes(table, text))
    reach[lookalike.row] = lookalike.stretch.end;
  std::optional<Stretch> leftmost;
  for (std::size_t row = 0; row < table.size(); ++row) {
    const std::size_t end = leftmost ? std::min(reach[row], leftmost->begin) : reach[row];
    if (end < kCodeLength) continue;
    const std::int32_t position = search.Find(1, text.substr(0, end), table[row].code, 1);
    if (position > 0) {
      const std::size_t begin = static_cast<std::size_t>(position) - 1;
      leftmost = Stretch{begin, begin + kCodeLength};
    }
  }
  return leftmost;
}

template std::vector<CodeLookalike> FindCodeLookalikes<char16_t>(const Table&, std::u16string_view);
template std::vector<CodeLookalike> FindCodeLookalikes<char>(const Table&, std::string_view);
template std::optional<CodeLookalike> LastCodeLookalike<char16_t>(const Table&,
                                                                  std::u16string_view);
template std::optional<CodeLookalike> LastCodeLookalike<char>(const Table&, std::string_view);
template std::optional<Stretch> FirstExpandableCode<char16_t>(const Table&, InString&,
                                                              std::u16string_view);
template std::optional<Stretch> FirstExpandableCode<char>(const Table&, InString&,
                                                          std::string_view);

}  // namespace morvane

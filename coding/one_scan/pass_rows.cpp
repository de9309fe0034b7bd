#include "coding/one_scan/pass_rows.h"

#include <algorithm>
#include <vector>

#include "coding/notation.h"
#include "search/ascii_case.h"

namespace morvane {
namespace {

bool ContainsIgnoringCase(std::u16string_view haystack, std::u16string_view needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                     [](char16_t a, char16_t b) { return AsciiLower(a) == AsciiLower(b); }) !=
         haystack.end();
}

std::array<std::u16string_view, kRowCount> Column(bool phrases) {
  std::array<std::u16string_view, kRowCount> column;
  for (std::size_t r = 0; r < kRowCount; ++r)
    column[r] = phrases ? kDictionary[r].phrase : kDictionary[r].code;
  return column;
}

}  // namespace

PassRows::PassRows(bool compress)
    : look_(Column(compress)), put_(Column(!compress)), guardsGroups_(compress) {
  if (compress) {
    automaton_.emplace(look_, LetterCase::kIgnored, Reading::kForward);
  } else {
    codes_.emplace(look_);
  }
  std::array<bool, 256> usedKeys{};
  std::array<bool, 128> caseClosure{};
  for (std::size_t r = 0; r < kRowCount; ++r) {
    const std::u16string_view look = look_[r];
    longestLook_ = std::max(longestLook_, look.size());
    for (std::size_t i = 0; i < look.size(); ++i) {
      const char16_t unit = look[i];
      usedKeys[InString::LowKey(unit)] = true;
      caseClosure[unit] = caseClosure[AsciiLower(unit)] = caseClosure[AsciiUpper(unit)] = true;
      if (i + 1 < look.size())
        places_[InString::LowKey(unit)].push_back(
            {static_cast<std::uint16_t>(r), static_cast<std::uint8_t>(i)});
    }
  }
  confusable_.resize(std::size_t{1} << 16);
  for (std::size_t unit = 0; unit < confusable_.size(); ++unit) {
    const auto u = static_cast<char16_t>(unit);
    confusable_[unit] =
        usedKeys[InString::LowKey(u)] && (unit >= caseClosure.size() || !caseClosure[unit]);
    cutPoint_[unit] = !usedKeys[InString::LowKey(u)] && !IsGroupUnit(u);
  }
  if (compress) return;
  // Most rows put in a unit that no row looks for, and so feed no row.
  std::vector<bool> looked(std::size_t{1} << 16);
  for (const std::u16string_view look : look_)
    for (const char16_t unit : look) looked[AsciiLower(unit)] = true;
  for (std::size_t r = 0; r < kRowCount; ++r) {
    const std::u16string_view put = put_[r];
    if (!std::all_of(put.begin(), put.end(),
                     [&](char16_t unit) { return looked[AsciiLower(unit)]; }))
      continue;
    for (std::size_t other = 0; other < kRowCount; ++other) {
      if (!ContainsIgnoringCase(look_[other], put_[r])) continue;
      mayFeed_.set(r);
      if (other > r) {
        feedsLater_.set(r);
        fedByEarlier_.set(other);
      }
    }
  }
}

bool PassRows::HoldsConfusable(std::u16string_view text) const {
  std::uint8_t any = 0;
  for (const char16_t unit : text) any |= confusable_[unit];
  return any != 0;
}

const PassRows& PassRows::Compress() {
  static const PassRows rows(true);
  return rows;
}

const PassRows& PassRows::Decompress() {
  static const PassRows rows(false);
  return rows;
}

}  // namespace morvane

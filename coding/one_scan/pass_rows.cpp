#include "coding/one_scan/pass_rows.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <stdexcept>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "coding/notation.h"
#include "search/ascii_case.h"
#include "text/windows1252.h"

namespace morvane {
namespace {

bool ContainsIgnoringCase(std::u16string_view haystack, std::u16string_view needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                     [](char16_t a, char16_t b) { return AsciiLower(a) == AsciiLower(b); }) !=
         haystack.end();
}

std::vector<std::u16string_view> Column(const Table& table, bool phrases) {
  std::vector<std::u16string_view> column;
  for (const Row& row : table) column.push_back(phrases ? row.phrase : row.code);
  return column;
}

}  // namespace

PassRows::PassRows(const Table& table, bool compress)
    : look_(Column(table, compress)), put_(Column(table, !compress)), guardsGroups_(compress) {
  const std::size_t rowCount = look_.size();
  if (compress) {
    try {
      automaton_.emplace(look_, LetterCase::kIgnored, Reading::kForward);
    } catch (const std::invalid_argument&) {
      // Its states are more than 16-bit offsets reach; whatever else the
      // narrow one refused, the wide one refuses too.
      wideAutomaton_.emplace(look_, LetterCase::kIgnored, Reading::kForward);
    }
  } else {
    codes_.emplace(look_);
  }
  for (const std::u16string_view put : put_) putStride_ = std::max(putStride_, put.size());
  paddedPuts_.assign(rowCount * putStride_, 0);
  paddedPutBytes_.assign(rowCount * putStride_, 0);
  for (std::size_t r = 0; r < rowCount; ++r) {
    const auto at = static_cast<std::ptrdiff_t>(r * putStride_);
    std::copy(put_[r].begin(), put_[r].end(), paddedPuts_.begin() + at);
    std::copy(put_[r].begin(), put_[r].end(), paddedPutBytes_.begin() + at);
  }
  std::array<bool, 256> usedKeys{};
  std::array<bool, 128> caseClosure{};
  for (std::size_t r = 0; r < rowCount; ++r) {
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
  // A key whose looked-for units are of two letters or more ("@" and "`",
  // which letter case does not pair) makes each of them confusable with
  // the other; in the built-in rows no key is.
  std::array<std::u16string, 256> lettersOfKey;
  for (const std::u16string_view look : look_)
    for (const char16_t unit : look) {
      std::u16string& letters = lettersOfKey[InString::LowKey(unit)];
      if (letters.find(AsciiLower(unit)) == std::u16string::npos) letters += AsciiLower(unit);
    }
  confusable_.resize(std::size_t{1} << 16);
  for (std::size_t unit = 0; unit < confusable_.size(); ++unit) {
    const auto u = static_cast<char16_t>(unit);
    confusable_[unit] = usedKeys[InString::LowKey(u)] &&
                        (unit >= caseClosure.size() || !caseClosure[unit] ||
                         lettersOfKey[InString::LowKey(u)].size() > 1);
    cutPoint_[unit] = !usedKeys[InString::LowKey(u)] && !IsGroupUnit(u);
  }
  // Phrases and codes are ASCII, whose low keys leave those from 0x80 on
  // unused: U+0180 on are cut points, if nothing below is.
  for (std::size_t unit = 0x0180; !cutPoint_[barrier_] && unit < cutPoint_.size(); ++unit)
    barrier_ = static_cast<char16_t>(unit);
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const char16_t unit = text::Windows1252ToUnit(static_cast<unsigned char>(byte));
    confusableBytes_[byte] = confusable_[unit];
    cutPointBytes_[byte] = cutPoint_[unit];
  }
  // Bytes from 0xA0 on are their characters, whose low keys no ASCII unit
  // has: one of them is a cut point if nothing below is.
  for (std::size_t byte = 0xA0; !cutPointBytes_[UnitValue(barrierByte_)] && byte < 256; ++byte)
    barrierByte_ = static_cast<char>(byte);
  std::size_t printable = 0;
  for (char16_t unit = 0x20; unit < 0x80; ++unit)
    if (confusable_[unit] != 0 && printable++ < kMostPrintableConfusables)
      printableConfusables_[printable - 1] = unit;
  fewPrintableConfusables_ = printable <= kMostPrintableConfusables;
  plainLatin1Bytes_ = std::all_of(confusableBytes_.begin() + 0xA0, confusableBytes_.end(),
                                  [](std::uint8_t confusable) { return confusable == 0; });
  if (!compress) FindFeeds();
  FindRunRows();
}

void PassRows::FindFeeds() {
  const std::size_t rowCount = look_.size();
  // Most rows put in a unit that no row looks for, and so feed no row.
  std::vector<bool> looked(std::size_t{1} << 16);
  for (const std::u16string_view look : look_)
    for (const char16_t unit : look) looked[AsciiLower(unit)] = true;
  for (std::size_t r = 0; r < rowCount; ++r) {
    const std::u16string_view put = put_[r];
    if (!std::all_of(put.begin(), put.end(),
                     [&](char16_t unit) { return looked[AsciiLower(unit)]; }))
      continue;
    for (std::size_t other = 0; other < rowCount; ++other) {
      if (!ContainsIgnoringCase(look_[other], put_[r])) continue;
      mayFeed_.set(r);
      if (other > r) {
        feedsLater_.set(r);
        fedByEarlier_.set(other);
      }
    }
  }
}

void PassRows::FindRunRows() {
  if (feedsLater_.any()) return;
  // The search compares all but a window's last unit by low key, so a run
  // of one unit can match only a look whose units but the last share one
  // key, and only a run of a unit of that key: of two units at most.
  std::array<char16_t, kLongestPhrase> run{};
  for (std::size_t r = 0; r < look_.size(); ++r) {
    const std::u16string_view look = look_[r];
    const unsigned key = InString::LowKey(look.front());
    if (!std::all_of(look.begin(), look.end() - 1,
                     [key](char16_t unit) { return InString::LowKey(unit) == key; }))
      continue;
    for (const auto unit : {static_cast<char16_t>(key), static_cast<char16_t>(key | 0x20)}) {
      if (unit < u' ' || unit >= kRunRowUnits || runRows_[unit].length != 0) continue;
      if (IsConfusable(unit) || (IsGroupUnit(unit) && unit != u' ')) continue;
      run.fill(unit);
      if (InString::Matches(std::u16string_view(run.data(), look.size()), look))
        runRows_[unit] = {static_cast<std::uint16_t>(r), static_cast<std::uint8_t>(look.size())};
    }
  }
}

bool PassRows::HoldsConfusable(std::u16string_view text) const {
  std::size_t i = 0;
#if defined(__SSE2__)
  if (fewPrintableConfusables_) {
    // Sixteen units at a time are let through when each is printable ASCII
    // and none of its few confusable units, or a line's end (every line
    // holds one) or a tab that is not confusable; only the units not let
    // through are looked up.  (SSE2 compares signed words: the range test flips
    // the top bit.)
    const __m128i top = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i space = _mm_set1_epi16(0x20);
    const __m128i pastRange = _mm_set1_epi16(static_cast<short>((0x7F - 0x20) ^ 0x8000));
    const bool plainSpacing =
        confusable_[u'\n'] == 0 && confusable_[u'\r'] == 0 && confusable_[u'\t'] == 0;
    const __m128i lineFeed = _mm_set1_epi16(u'\n'), carriageReturn = _mm_set1_epi16(u'\r');
    const __m128i tab = _mm_set1_epi16(u'\t');
    auto flaggedIn = [&](const char16_t* at) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      __m128i flagged = _mm_cmpgt_epi16(_mm_xor_si128(_mm_sub_epi16(units, space), top), pastRange);
      if (plainSpacing) {
        const __m128i ends =
            _mm_or_si128(_mm_cmpeq_epi16(units, lineFeed), _mm_cmpeq_epi16(units, carriageReturn));
        flagged = _mm_andnot_si128(_mm_or_si128(ends, _mm_cmpeq_epi16(units, tab)), flagged);
      }
      for (const char16_t unit : printableConfusables_)
        flagged = _mm_or_si128(flagged, _mm_cmpeq_epi16(units, _mm_set1_epi16(static_cast<short>(unit))));
      return flagged;
    };
    for (; i + 16 <= text.size(); i += 16) {
      const __m128i low = flaggedIn(text.data() + i), high = flaggedIn(text.data() + i + 8);
      for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(low, high))); mask != 0;
           mask &= mask - 1)
        if (confusable_[text[i + static_cast<std::size_t>(std::countr_zero(mask))]] != 0) return true;
    }
  }
#endif
  std::uint8_t any = 0;
  for (; i < text.size(); ++i) any |= confusable_[text[i]];
  return any != 0;
}

bool PassRows::HoldsConfusable(std::string_view text) const {
  std::size_t i = 0;
#if defined(__SSE2__)
  if (fewPrintableConfusables_) {
    // As for UTF-16 units, sixteen bytes at a time: printable ASCII bytes
    // but the few confusable ones, and plain line ends and tabs, are let
    // through, and so are the bytes from 0xA0 on where none is confusable.
    // (SSE2 compares signed bytes: 0x80 to 0x9F are those below -96.)
    const __m128i zero = _mm_setzero_si128(), space = _mm_set1_epi8(0x20);
    const __m128i highBound = _mm_set1_epi8(plainLatin1Bytes_ ? -96 : 0);
    const bool plainSpacing =
        confusable_[u'\n'] == 0 && confusable_[u'\r'] == 0 && confusable_[u'\t'] == 0;
    const __m128i lineFeed = _mm_set1_epi8('\n'), carriageReturn = _mm_set1_epi8('\r');
    const __m128i tab = _mm_set1_epi8('\t');
    for (; i + 16 <= text.size(); i += 16) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
      const __m128i controls =
          _mm_andnot_si128(_mm_cmplt_epi8(units, zero), _mm_cmplt_epi8(units, space));
      __m128i flagged = _mm_or_si128(controls, _mm_cmplt_epi8(units, highBound));
      if (plainSpacing) {
        const __m128i ends =
            _mm_or_si128(_mm_cmpeq_epi8(units, lineFeed), _mm_cmpeq_epi8(units, carriageReturn));
        flagged = _mm_andnot_si128(_mm_or_si128(ends, _mm_cmpeq_epi8(units, tab)), flagged);
      }
      for (const char16_t unit : printableConfusables_)
        flagged = _mm_or_si128(flagged, _mm_cmpeq_epi8(units, _mm_set1_epi8(static_cast<char>(unit))));
      for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(flagged)); mask != 0; mask &= mask - 1)
        if (IsConfusable(text[i + static_cast<std::size_t>(std::countr_zero(mask))])) return true;
    }
  }
#endif
  std::uint8_t any = 0;
  for (; i < text.size(); ++i) any |= confusableBytes_[UnitValue(text[i])];
  return any != 0;
}

const PassRows& PassRows::Compress(const Table& table) {
  return table.Derive<PassRows>(kCompressRowsSlot, [&] {
    return std::unique_ptr<PassRows>(new PassRows(table, true));
  });
}

const PassRows& PassRows::Decompress(const Table& table) {
  return table.Derive<PassRows>(kDecompressRowsSlot, [&] {
    return std::unique_ptr<PassRows>(new PassRows(table, false));
  });
}

}  // namespace morvane

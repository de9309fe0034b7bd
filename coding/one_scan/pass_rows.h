// The rows of one pass as the one-scan engine sees them: what each row
// looks for and puts in, what finds every row at once, and
// the facts about the rows' characters that tell where finding them at once
// gives what the search would find row by row.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <string_view>
#include <vector>

#include "coding/dictionary.h"
#include "coding/one_scan/code_finder.h"
#include "search/InString.h"
#include "search/automaton.h"
#include "search/text_units.h"

namespace morvane {

using RowSet = std::bitset<kMostRows>;

class PassRows : public Table::Derived {
 public:
  // The compress pass looks for phrases and guards bracketed byte groups;
  // the decompress pass looks for codes.  Built once for each table, on
  // first use, and kept with it.
  static const PassRows& Compress(const Table& table = Table::BuiltIn());
  static const PassRows& Decompress(const Table& table = Table::BuiltIn());

  // The rows' count.
  std::size_t size() const { return look_.size(); }

  // What a row looks for, and what it puts in, in a text of either width
  // (the rows' strings are ASCII).
  std::u16string_view look(std::size_t row) const { return look_[row]; }
  std::u16string_view put(std::size_t row) const { return put_[row]; }
  template <TextUnit Unit>
  std::basic_string_view<Unit> putIn(std::size_t row) const {
    return {paddedPut<Unit>(row), put_[row].size()};
  }
  // put(row) with zeros after it, at least kPutReadable units readable
  // from its start, for copies that read more than they keep.
  static constexpr std::size_t kPutReadable = 16;
  template <TextUnit Unit>
  const Unit* paddedPut(std::size_t row) const {
    if constexpr (std::is_same_v<Unit, char>)
      return paddedPutBytes_.data() + row * putStride_;
    else
      return paddedPuts_.data() + row * putStride_;
  }
  bool guardsGroups() const { return guardsGroups_; }
  // Whether no two occurrences that FindAll reports overlap: so it is for
  // the codes, each of which holds its only "[" at its start.
  bool findsDisjointOccurrences() const { return codes_.has_value(); }
  // The length of the longest `look`: no window is longer.
  std::size_t longestLook() const { return longestLook_; }

  // Calls found(row, begin) for every occurrence of every row's `look` in
  // `text`, ignoring ASCII case, in order of their end, and for one end in
  // an unspecified order.  (The search's looser equalities are not
  // modelled: loose_windows.h finds where they could matter.)
  template <TextUnit Unit, class Found>
  void FindAll(std::basic_string_view<Unit> text, Found found) const {
    if (codes_) {
      codes_->Scan(text, found);
    } else if (automaton_) {
      automaton_->Scan(text, found);
    } else {
      wideAutomaton_->Scan(text, found);
    }
  }

  // FindAll's occurrences as found(part, row, begin), those ending in each
  // of kParts stretches of `text`, one after another: each part's in
  // FindAll's order, the parts side by side, so that they come in
  // FindAll's order part after part.
  static constexpr std::size_t kParts = Automaton<std::uint16_t>::kParts;
  static_assert(kParts == Automaton<std::uint32_t>::kParts);
  template <TextUnit Unit, class Found>
  void FindAllInParts(std::basic_string_view<Unit> text, Found found) const {
    if (codes_) {
      codes_->Scan(text, [&](std::size_t row, std::size_t begin) { found(0, row, begin); });
    } else if (automaton_) {
      automaton_->ScanInParts(text, found);
    } else {
      wideAutomaton_->ScanInParts(text, found);
    }
  }

  // FindAllInParts's occurrences as packed words, row | begin << 16 in each
  // part's own list, where the rows are phrases that the automaton finds
  // and the text is short enough.
  using PackedParts = std::array<PackedOccurrences, kParts>;
  bool findsPacked(std::size_t units) const {
    return automaton_.has_value() && units <= Automaton<std::uint16_t>::kMostPackedUnits;
  }
  template <TextUnit Unit>
  void FindAllInPartsPacked(std::basic_string_view<Unit> text, PackedParts& parts) const {
    automaton_->ScanInPartsPacked(text, parts);
  }

  // Rows whose inserted string can become part of a later row's match, and
  // the later rows it can complete.  Only a string put in whole inside a
  // later row's `look` can: the decompress pass's " ca" completes "[17 CA]"
  // in "[17[17 77]]".  (A code the compress pass writes could hold a later
  // phrase only in its middle, which the group rule forbids.)
  const RowSet& feedsLater() const { return feedsLater_; }
  const RowSet& fedByEarlier() const { return fedByEarlier_; }
  // Rows whose inserted string lies inside some row's `look`, earlier or
  // later; what the others put in is part of no match of any row, so when
  // they are put in makes no difference to the other rows.
  const RowSet& mayFeed() const { return mayFeed_; }

  // A unit that the low-byte comparison takes for some looked-for unit
  // while the case-insensitive comparison does not ("`" for "@", U+0000 for
  // a blank, "{" for "[", U+0141 for "A").
  // A byte is as confusable as its character, and so for the facts below.
  bool IsConfusable(char16_t unit) const { return confusable_[unit] != 0; }
  bool IsConfusable(char byte) const { return confusableBytes_[UnitValue(byte)] != 0; }
  // Whether `text` holds a confusable unit: a look at every unit without a
  // branch, as most pieces hold none.
  bool HoldsConfusable(std::u16string_view text) const;
  bool HoldsConfusable(std::string_view text) const;

  // A unit that no window of any row can hold, under either comparison,
  // and that no bracketed byte group holds: a text may be cut behind it
  // into pieces that no match and no group straddles.
  bool IsCutPoint(char16_t unit) const { return cutPoint_[unit]; }
  bool IsCutPoint(char byte) const { return cutPointBytes_[UnitValue(byte)]; }
  // A cut point that stands before a piece handed to the per-row engine,
  // in the place of the previous piece's last unit: a line feed where it
  // is one (a table whose phrases hold "*", which the low-byte comparison
  // takes for it, makes it none).
  template <TextUnit Unit>
  Unit barrier() const {
    if constexpr (std::is_same_v<Unit, char>)
      return barrierByte_;
    else
      return barrier_;
  }

  // The places (row, offset) at which a row's `look` holds, in a position
  // other than its last, a unit of the given low key (InString::LowKey):
  // the search compares those positions by low key.
  struct Place {
    std::uint16_t row;
    std::uint8_t offset;
  };
  const std::vector<Place>& PlacesOfKey(unsigned key) const { return places_[key]; }

  // A unit whose long runs a pass can cut although every position in them
  // lies in a match: the first row whose look the search takes a run of the
  // unit for (its run row), and that look's length; length 0 for other
  // units.  Run units are printable ASCII units, not confusable, that no
  // group holds twice in a row, of a pass where no row feeds later ones (a
  // line of blanks or of dots, compressing).
  struct RunRow {
    std::uint16_t row = 0;
    std::uint8_t length = 0;
  };
  template <TextUnit Unit>
  RunRow RunRowOf(Unit unit) const {
    return UnitValue(unit) < kRunRowUnits ? runRows_[UnitValue(unit)] : RunRow{};
  }

 private:
  PassRows(const Table& table, bool compress);
  // Sets feedsLater_, fedByEarlier_ and mayFeed_.
  void FindFeeds();
  void FindRunRows();

  static constexpr char16_t kRunRowUnits = 0x7F;

  std::vector<std::u16string_view> look_, put_;
  std::vector<char16_t> paddedPuts_;
  std::vector<char> paddedPutBytes_;
  std::size_t putStride_ = kPutReadable;
  bool guardsGroups_;
  std::size_t longestLook_ = 0;
  // The decompress pass looks for codes, which one lookup finds.
  std::optional<Automaton<std::uint16_t>> automaton_;
  // In place of automaton_ where its states are more than 16-bit offsets
  // reach (a table of many long phrases): slower, its table twice as wide.
  std::optional<Automaton<std::uint32_t>> wideAutomaton_;
  std::optional<CodeFinder> codes_;
  RowSet feedsLater_, fedByEarlier_, mayFeed_;
  // IsConfusable for each unit, 1 or 0.
  std::vector<std::uint8_t> confusable_;
  std::array<std::uint8_t, 256> confusableBytes_{};
  // The confusable units from U+0020 to U+007F, a few, padded with U+0000
  // (which lies outside them): a text of other such units holds none.
  static constexpr std::size_t kMostPrintableConfusables = 4;
  std::array<char16_t, kMostPrintableConfusables> printableConfusables_{};
  bool fewPrintableConfusables_ = false;
  // No byte from 0xA0 on is confusable (their characters' low keys are
  // theirs alone): a byte text's accented letters need no look.
  bool plainLatin1Bytes_ = false;
  // IsCutPoint for every unit, which the cutter asks of every unit of a
  // text without cut points: one lookup, without working out an index.
  std::array<bool, std::size_t{1} << 16> cutPoint_{};
  std::array<bool, 256> cutPointBytes_{};
  char16_t barrier_ = u'\n';
  char barrierByte_ = '\n';
  std::array<std::vector<Place>, 256> places_;
  std::array<RunRow, kRunRowUnits> runRows_{};
};

}  // namespace morvane

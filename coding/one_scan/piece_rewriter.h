// The one-scan engine's work on one piece: every row, in dictionary order,
// takes its matches from the one scan that found them all, or runs the
// per-row engine where a loose window may change its result (one_scan.h).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "coding/notation.h"
#include "coding/one_scan/pass_rows.h"
#include "coding/row_by_row/replace_all.h"
#include "search/InString.h"
#include "search/text_units.h"

namespace morvane {

// How a row's scans over a piece from several entries go: they meet
// before any finds a window, they run off its end apart finding nothing,
// or one finds a window first.
enum class Scans { kMeet, kEndApart, kFindWindowFirst };

// Runs every row over one piece after another.
//
// A row with a loose window in a piece runs the per-row engine there.  Its
// result may depend on the window end at which its scan enters the piece,
// which lies less than the row's length into it.  The engine is run from
// each such entry: when all agree, that is the result.  When they do not,
// and the piece before is known, the row is run over that piece as the
// earlier rows left it, from each of its entries: where all those scans
// leave it at one window end, that is the row's entry here.  Otherwise the
// row has to be tracked, that is run by the per-row engine in every piece
// so that its scan's entry is known, and the pass starts over.
template <TextUnit Unit>
class PieceRewriter {
 public:
  using String = std::basic_string<Unit>;
  using View = std::basic_string_view<Unit>;

  PieceRewriter(const PassRows& rows, InString& search, RowSet tracked)
      : rows_(rows), search_(search), replacer_(search), tracked_(tracked) {
    for (std::size_t r = 0; r < rows_.size(); ++r) scanEnd_[r] = rows_.look(r).size() - 1;
  }

  // A row that ran from one entry in a piece, a tracked row or one whose
  // entry was found in the piece before, and the window end in the next
  // piece at which its scan left it.
  struct KnownEntry {
    std::size_t row, entry, exit;
  };
  using KnownEntries = std::span<const KnownEntry>;
  // The piece before the one rewritten, as the text holds it, whether it
  // starts the text, and its rows that ran from one entry, in row order.
  // Those are asked for only where they are needed, as on another thread
  // the piece may still be being rewritten: known(row, true) waits until
  // its rewrite has passed `row` and answers the rows up to it at least,
  // known(row, false) answers nothing unless that is so already.
  // looseRows() answers its rows with loose windows, RowsWithLooseWindows
  // of it, when its rewrite has found them already.
  struct PieceBefore {
    View piece;
    bool first = false;
    std::function<std::optional<KnownEntries>(std::size_t row, bool wait)> known;
    std::function<std::optional<RowSet>()> looseRows;
  };
  // Told, as a piece is rewritten, how many of its rows have run and which
  // of them ran from one entry: at the start, when looseRows() is known,
  // after each row that ran from one entry, and at the end.
  using Progress = std::function<void(std::size_t rowsRun, KnownEntries known)>;

  // Appends to `out` what the rows make of `piece`, the text's next piece
  // or, without tracked rows, any piece, `first` telling whether it starts
  // the text; `before`, when given, is the piece before it, and `progress`,
  // when given, is told how far the rewrite has got.  Returns false,
  // leaving `out` unfinished, when a row needs tracking.
  bool Rewrite(View piece, bool first, String& out, const PieceBefore* before = nullptr,
               const Progress* progress = nullptr);

  // After a Rewrite that succeeded, the rows that ran from one entry in
  // that piece, in row order.
  const std::vector<KnownEntry>& known() const { return known_; }
  // The rows with loose windows in the piece being rewritten or last
  // rewritten, RowsWithLooseWindows of it.
  const RowSet& looseRows() const { return looseRows_; }

  // Rewrite of a piece past one that failed, whose result is not used:
  // a row whose entries disagree is added to `needsTracking` and the
  // piece goes on with the row's result from its first entry, so that
  // the rows that would need tracking further on are found in the same
  // rewrite.  Rows found so may not need tracking in the end, as the text
  // before them is not what the pass would make.
  void Probe(View piece, RowSet& needsTracking);

  std::size_t replaced() const { return replaced_; }
  std::size_t needsTracking() const { return needsTracking_; }

 private:
  // Takes the piece as it stands as the new base and finds in it the
  // matches of the rows from `first` on that take their matches here.
  void Rebase(std::size_t first);

  void TakeMatches(std::size_t row);

  // Rewrite and Probe but for the result, the rows of `unsure` run row by
  // row: false when a row's entries disagree, unless `probing`, where its
  // row is added to `disagreed` instead.
  bool RewriteRows(View piece, const RowSet& unsure, bool first, bool probing, RowSet& disagreed);
  // RewriteRows in two steps, so that the rows can be run over the piece
  // before up to the one whose entry is looked for there: the piece set
  // up, then the rows from the last one run up to `end`.
  void BeginRows(View piece, const RowSet& unsure, bool first);
  bool RunRowsTo(std::size_t end, bool probing, RowSet& disagreed);

  // A tracked row's entry: the first window's end in the text's first
  // piece, else where its scan left the piece before, as that piece's
  // rewrite tells or, without one, as this rewriter's last piece left it.
  // Nothing when the piece before cannot tell, as its attempt stopped.
  std::optional<std::size_t> TrackedEntry(std::size_t row) const;
  // The one entry of a row whose entries disagree in the piece: for a
  // rewrite, from the piece before, and for a rewriter running the piece
  // before again, the entry that piece's rewrite ran it from.  Nothing when
  // that is not known.
  std::optional<std::size_t> EntryOf(std::size_t row);
  // The window end at which the row's scan enters the piece, from the
  // piece before: the rows before it are run there as in that piece's own
  // rewrite, then the row from each of that piece's entries.  Nothing when
  // those scans leave it at different ends, or an earlier row there has
  // entries that disagree, and the row did not run from one entry there.
  std::optional<std::size_t> EntryFromBefore(std::size_t row);
  // The row among `known`, if it is there.
  static const KnownEntry* Find(KnownEntries known, std::size_t row);
  // The row's run in the piece when the piece is another's piece before
  // and the row ran there from one entry.
  const KnownEntry* KnownRun(std::size_t row) const { return Find(*again_->known(row, true), row); }
  // Where the row's scan leaves the piece as the earlier rows left it, the
  // window end in the next piece, when the scans from all its entries
  // agree on it or the row ran there from one entry.
  std::optional<std::size_t> ExitOf(std::size_t row);

  // Rewrite where the rows' occurrences never overlap and no row meets a
  // loose window or is tracked (decompressing, as a rule): every
  // occurrence is taken, so the rows' order matters only where a row feeds
  // later rows.  Each round puts in every occurrence of the rows up to the
  // first such row found, and finds the later rows' occurrences again in
  // what it made.
  void RewriteDisjoint(View piece, String& out);

  // Whether a taking or a group covers a unit of the stretch, and marks
  // the stretch covered: a word of covered_ at a time, as a phrase is short.
  bool Covered(std::size_t begin, std::size_t length) const;
  void Cover(std::size_t begin, std::size_t length);

  // op(word, mask) for each word of `words` that the stretch of bits
  // reaches, with the stretch's bits in it, until op returns true.
  template <class Words, class Op>
  static void ForEachWord(Words& words, std::size_t begin, std::size_t length, Op op) {
    for (std::size_t i = begin, end = begin + length; i < end;) {
      const std::size_t bit = i % 64, count = std::min<std::size_t>(64 - bit, end - i);
      const std::uint64_t ones = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
      if (op(words[i / 64], ones << bit)) return;
      i += count;
    }
  }

  // The window ends, in the piece, from which the row's scan may enter it.
  struct Entries {
    std::size_t first, last;
  };
  // The entries of a row that is not tracked: those less than its length
  // into the piece, or the first window's end in the text's first piece.
  Entries EntriesOf(std::size_t row) const {
    const std::size_t length = rows_.look(row).size();
    return {first_ ? length - 1 : 0, length - 1};
  }
  // rewritten_ made of the piece as the earlier rows left it, behind the
  // barrier, for the row's runs; and how the scans from the entries go
  // there (piece_rewriter.cpp).
  Scans PrepareRuns(std::size_t row, Entries entries);
  // The row's run from `entry` over rewritten_, into work_; returns how
  // many stretches it replaced.
  std::size_t RunFrom(std::size_t row, std::size_t entry, PieceScan& scan);

  // The per-row engine on the piece as the earlier rows left it, behind a
  // barrier that stands for the previous piece's last unit, once from each
  // entry.  Returns false when the entries disagree.  A tracked row has
  // one entry and keeps where its scan leaves the piece.
  //
  // The row's matches lie in the base's own text (they overlap no group,
  // and a string put in since the last rebase completes no later row), so
  // they are recorded as takings; only a row that feeds later rows
  // rebuilds the piece.
  bool RunRowByRow(std::size_t row, Entries entries, bool probing = false);

  // Where a stretch of the base's own text starts, in the rewritten piece
  // and in the base.
  struct PlainStretch {
    std::size_t rewritten;
    std::size_t base;
  };

  // The base with the stretches taken since the last rebase replaced.
  // `plain`, when given, receives where the base's own text lies in what
  // was appended; `groups`, when given, the byte groups of what was
  // appended, as positions in `out`, if the pass guards them.
  //
  // Those groups are the base's groups and the codes put in.  A code is a
  // group; a taking overlaps no group, so each base group is still there
  // whole; and an attempt at a group that reaches a code fails at its "[",
  // as it failed in the base before reaching the taken stretch (else its
  // group would overlap the taking), so no group forms across a code's edge.
  void AppendRewritten(String& out, std::vector<PlainStretch>* plain = nullptr,
                       std::vector<Stretch>* groups = nullptr) const;

  // Records a taking of `row` from `begin`, which Cover has covered.
  void MarkTaking(std::size_t begin, std::size_t row) {
    takenAt_[begin] = static_cast<std::uint16_t>(row + 1);
  }
  // A bit for each of the 64 units of takenAt_ from word * 64 on, set
  // where a taking starts.
  std::uint64_t TakingsIn(std::size_t word) const;

  // What each taking of `row` adds to the piece's size.
  std::ptrdiff_t Growth(std::size_t row) const {
    return static_cast<std::ptrdiff_t>(rows_.put(row).size()) -
           static_cast<std::ptrdiff_t>(rows_.look(row).size());
  }

  // A piece's occurrences, each with its begin as a `Position`.
  template <class Position>
  struct Occurrences {
    struct Found {
      std::uint16_t row;
      Position begin;
    };
    // As FindAllInParts reports them: in text order part after part.
    std::array<std::vector<Found>, PassRows::kParts> found;
    // The begins by row, each row's in text order from rowFirst_[row] on.
    std::vector<Position> begins;
  };

  // Finds the base's occurrences of the rows from `first` on and sorts
  // them by row.
  template <class Position>
  void FindByRow(Occurrences<Position>& occurrences, std::size_t first);
  // The same where the rows' occurrences come packed.
  void FindPackedByRow(std::size_t first);
  // Sorts into `begins` by row, and marks in rowFirst_ where each row's
  // start, the occurrences that each(occurrence) hands to
  // occurrence(row, begin) in text order, leaving out the rows before
  // `first`.
  template <class Position, class EachOccurrence>
  void SortByRow(EachOccurrence each, std::size_t first, std::vector<Position>& begins);
  // Takes the row's matches that no earlier taking or group covers;
  // returns how many.
  template <class Position>
  std::size_t TakeMatchesAt(const std::vector<Position>& begins, std::size_t row);

  const PassRows& rows_;
  InString& search_;
  Replacer<Unit> replacer_;
  const RowSet tracked_;
  // For each tracked row: the window end, in the next piece, at which its
  // scan goes on.
  std::array<std::size_t, kMostRows> scanEnd_;
  std::size_t replaced_ = 0;
  std::size_t needsTracking_ = 0;

  View base_;            // the piece as of the last rebase
  String owned_;                // holds base_ once the piece is rebuilt
  std::vector<std::uint16_t> takenAt_;  // row + 1 where a taken stretch begins, else 0
  std::vector<std::uint64_t> covered_;  // a bit a unit: by a taken stretch or a group
  std::vector<Stretch> groups_;         // of the base, when the pass guards them
  bool pending_ = false;                // takenAt_ holds a taking
  std::ptrdiff_t growth_ = 0;           // what the takings add to the base's size
  // A base of up to 65,535 units, as nearly every piece is, has its
  // occurrences' begins in two bytes, a longer one in four: the tables a
  // thread keeps take half the room.  The disjoint rewrite, whose
  // occurrences are few, keeps four.
  Occurrences<std::uint16_t> narrow_;
  PassRows::PackedParts packed_;
  Occurrences<std::uint32_t> wide_;
  bool narrowBase_ = false;
  std::array<std::uint32_t, kMostRows + 1> rowFirst_;  // row's matches in the begins
  String rewritten_, work_;
  std::vector<Stretch> guarded_;
  std::vector<PlainStretch> plain_;
  PieceScan scan_, trial_;  // from the first entry, from a later one

  // The piece being rewritten row by row: its rows with loose windows and
  // those of them not tracked, whether it starts the text, the rows run so
  // far, and those run from one entry.
  RowSet looseRows_, unsure_;
  bool first_ = false;
  std::size_t rowsRun_ = 0;
  std::vector<KnownEntry> known_;
  // The piece before it, when known, and the rewriter that runs the rows
  // over it again, with whether it has begun for this piece.
  const PieceBefore* before_ = nullptr;
  const Progress* progress_ = nullptr;
  std::unique_ptr<PieceRewriter> behind_;
  bool behindBegun_ = false;
  // For that rewriter: the piece it runs again, as its rewriter knows it.
  const PieceBefore* again_ = nullptr;
};

extern template class PieceRewriter<char16_t>;
extern template class PieceRewriter<char>;

}  // namespace morvane

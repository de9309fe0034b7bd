#include "coding/one_scan/piece_rewriter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "coding/one_scan/loose_windows.h"

namespace morvane {
namespace {

// Short stretches, as most that a rebuilt piece is made of, copied sixteen
// units at a time, which is quicker than a call to memcpy: `readable` units
// from `from` may be read, and the room takes kCopySlack units past what is
// written.  Returns the end of what was written.
constexpr std::size_t kCopySlack = 16;
template <TextUnit Unit>
Unit* CopyUnits(Unit* to, const Unit* from, std::size_t count, std::size_t readable) {
#if defined(__SSE2__)
  if (count <= 16 && readable >= 16) {
    const auto* source = reinterpret_cast<const __m128i*>(from);
    auto* target = reinterpret_cast<__m128i*>(to);
    constexpr std::size_t kVectors = 16 * sizeof(Unit) / sizeof(__m128i);
    __m128i units[kVectors];
    for (std::size_t k = 0; k < kVectors; ++k) units[k] = _mm_loadu_si128(source + k);
    for (std::size_t k = 0; k < kVectors; ++k) _mm_storeu_si128(target + k, units[k]);
    return to + count;
  }
#endif
  if (count != 0) std::memcpy(to, from, count * sizeof(Unit));
  return to + count;
}

// How the scans of the prepared pattern from the window ends `first` to
// `last` of `text` go.  Where they meet at one window end, and go on a
// pattern's length past it, before any of them finds a window that passes
// both tests, they are the same scan from there on, and resume alike after
// every splice (at the first end they visited at or past the match): they
// give the same result and leave the text at the same end.  Where they
// run off its end apart, finding nothing, they give the same result but
// leave it at different ends.
template <TextUnit Unit>
Scans HowScansGo(const InString& search, std::basic_string_view<Unit> text, std::size_t first,
                 std::size_t last) {
  const std::size_t length = search.pattern().size();
  auto at = [text](std::size_t i) { return text[i]; };
  // Moves on from `e`; false when the window ending at `e` passes.
  auto step = [&](std::size_t& e) {
    const InString::Step taken = search.StepFrom(e, at);
    e = taken.next;
    return !taken.passes;
  };
  std::vector<std::size_t> ends;
  for (std::size_t e = first; e <= last; ++e) ends.push_back(e);
  // The scan furthest behind moves; scans that land on one end merge.
  while (ends.size() > 1) {
    std::size_t& behind = *std::min_element(ends.begin(), ends.end());
    if (behind >= text.size()) return Scans::kEndApart;
    if (!step(behind)) return Scans::kFindWindowFirst;
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  }
  for (std::size_t e = ends[0], met = ends[0]; e < text.size() && e < met + length;)
    if (!step(e)) return Scans::kFindWindowFirst;
  return Scans::kMeet;
}

}  // namespace

template <TextUnit Unit>
std::uint64_t PieceRewriter<Unit>::TakingsIn(std::size_t word) const {
  const std::uint16_t* const units = takenAt_.data() + word * 64;
  std::uint64_t bits = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (std::size_t k = 0; k < 64; k += 16) {
    const __m128i low = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + k)), zero);
    const __m128i high =
        _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + k + 8)), zero);
    const auto empty = static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
    bits |= (~empty & 0xFFFF) << k;
  }
#else
  for (std::size_t k = 0; k < 64; ++k) bits |= static_cast<std::uint64_t>(units[k] != 0) << k;
#endif
  return bits;
}

template <TextUnit Unit>
bool PieceRewriter<Unit>::Rewrite(std::basic_string_view<Unit> piece, bool first,
                                  std::basic_string<Unit>& out, const PieceBefore* before,
                                  const Progress* progress) {
  looseRows_ = RowsWithLooseWindows(rows_, piece);
  const RowSet unsure = looseRows_ & ~tracked_;
  known_.clear();
  if (progress != nullptr) (*progress)(0, known_);
  if (rows_.findsDisjointOccurrences() && unsure.none() && tracked_.none()) {
    RewriteDisjoint(piece, out);
  } else {
    before_ = before;
    progress_ = progress;
    behindBegun_ = false;
    RowSet unused;
    const bool rewritten = RewriteRows(piece, unsure, first, false, unused);
    before_ = nullptr;
    progress_ = nullptr;
    if (!rewritten) return false;
    AppendRewritten(out);
  }
  if (progress != nullptr) (*progress)(rows_.size(), known_);
  return true;
}

template <TextUnit Unit>
void PieceRewriter<Unit>::Probe(std::basic_string_view<Unit> piece, RowSet& needsTracking) {
  // A piece without unsure rows has none to find.
  const RowSet unsure = RowsWithLooseWindows(rows_, piece) & ~tracked_;
  if (unsure.any()) RewriteRows(piece, unsure, false, true, needsTracking);
}

template <TextUnit Unit>
bool PieceRewriter<Unit>::RewriteRows(std::basic_string_view<Unit> piece, const RowSet& unsure,
                                      bool first, bool probing, RowSet& disagreed) {
  BeginRows(piece, unsure, first);
  return RunRowsTo(rows_.size(), probing, disagreed);
}

template <TextUnit Unit>
void PieceRewriter<Unit>::BeginRows(std::basic_string_view<Unit> piece, const RowSet& unsure,
                                    bool first) {
  base_ = piece;
  unsure_ = unsure;
  first_ = first;
  rowsRun_ = 0;
  known_.clear();
  Rebase(0);
}

template <TextUnit Unit>
bool PieceRewriter<Unit>::RunRowsTo(std::size_t end, bool probing, RowSet& disagreed) {
  for (std::size_t& r = rowsRun_; r < end; ++r) {
    if (tracked_.test(r)) {
      const std::optional<std::size_t> entry = TrackedEntry(r);
      if (!entry.has_value()) {
        needsTracking_ = r;
        return false;
      }
      RunRowByRow(r, {*entry, *entry});
      known_.push_back({r, *entry, scanEnd_[r]});
      if (progress_ != nullptr) (*progress_)(r + 1, known_);
    } else if (unsure_.test(r)) {
      if (RunRowByRow(r, EntriesOf(r), probing)) continue;
      if (probing) {
        disagreed.set(r);
      } else if (const std::optional<std::size_t> entry = EntryOf(r)) {
        RunRowByRow(r, {*entry, *entry});
        known_.push_back({r, *entry, scanEnd_[r]});
        if (progress_ != nullptr) (*progress_)(r + 1, known_);
      } else {
        needsTracking_ = r;
        return false;
      }
    } else if (rowFirst_[r] != rowFirst_[r + 1]) {
      // Most rows have no match in a piece.
      TakeMatches(r);
    }
  }
  return true;
}

template <TextUnit Unit>
std::optional<std::size_t> PieceRewriter<Unit>::TrackedEntry(std::size_t row) const {
  if (first_) return rows_.look(row).size() - 1;
  if (before_ == nullptr) return scanEnd_[row];
  if (const KnownEntry* run = Find(*before_->known(row, true), row)) return run->exit;
  return std::nullopt;
}

template <TextUnit Unit>
std::optional<std::size_t> PieceRewriter<Unit>::EntryOf(std::size_t row) {
  if (again_ != nullptr) {
    if (const KnownEntry* run = KnownRun(row)) return run->entry;
    return std::nullopt;
  }
  if (before_ != nullptr) return EntryFromBefore(row);
  return std::nullopt;
}

template <TextUnit Unit>
std::optional<std::size_t> PieceRewriter<Unit>::EntryFromBefore(std::size_t row) {
  // A row that ran from one entry there, as in a run of pieces where it
  // keeps needing one, left it where its scan enters here.
  if (const std::optional<KnownEntries> known = before_->known(row, false))
    if (const KnownEntry* run = Find(*known, row)) return run->exit;
  if (behind_ == nullptr) behind_ = std::make_unique<PieceRewriter>(rows_, search_, RowSet());
  PieceRewriter& behind = *behind_;
  if (!behindBegun_) {
    behindBegun_ = true;
    behind.again_ = before_;
    const std::optional<RowSet> found = before_->looseRows();
    behind.BeginRows(before_->piece, found ? *found : RowsWithLooseWindows(rows_, before_->piece),
                     before_->first);
  }
  // The rows fail here in row order, so the rows before this one there
  // take up where the last search left them.
  RowSet unused;
  if (!behind.RunRowsTo(row, false, unused)) return std::nullopt;
  return behind.ExitOf(row);
}

template <TextUnit Unit>
const typename PieceRewriter<Unit>::KnownEntry* PieceRewriter<Unit>::Find(KnownEntries known,
                                                                          std::size_t row) {
  const auto found =
      std::lower_bound(known.begin(), known.end(), row,
                       [](const KnownEntry& entry, std::size_t r) { return entry.row < r; });
  return found == known.end() || found->row != row ? nullptr : &*found;
}

template <TextUnit Unit>
void PieceRewriter<Unit>::Rebase(std::size_t first) {
  const std::size_t size = base_.size();
  // Whole words of 64 units, for TakingsIn.
  takenAt_.assign((size / 64 + 1) * 64, 0);
  // A word more than the units need: TakeMatchesAt reads eight bytes from
  // any unit's.
  covered_.assign(size / 64 + 2, 0);
  pending_ = false;
  growth_ = 0;
  groups_.clear();
  if (rows_.guardsGroups()) groups_ = FindByteGroups(base_);
  for (const Stretch& group : groups_) Cover(group.begin, group.end - group.begin);

  narrowBase_ = size <= std::numeric_limits<std::uint16_t>::max();
  if (narrowBase_ && rows_.findsPacked(size))
    FindPackedByRow(first);
  else if (narrowBase_)
    FindByRow(narrow_, first);
  else
    FindByRow(wide_, first);
}

template <TextUnit Unit>
template <class Position, class EachOccurrence>
void PieceRewriter<Unit>::SortByRow(EachOccurrence each, std::size_t first,
                              std::vector<Position>& begins) {
  // Counting sort by row; each row's matches come in text order, which the
  // sort keeps.  The rows before `first` count for nothing.
  rowFirst_.fill(0);
  each([&](std::size_t row, std::size_t) { ++rowFirst_[row + 1]; });
  std::fill(rowFirst_.begin(), rowFirst_.begin() + static_cast<std::ptrdiff_t>(first) + 1, 0);
  const std::size_t rowCount = rows_.size();
  for (std::size_t r = 0; r < rowCount; ++r) rowFirst_[r + 1] += rowFirst_[r];
  begins.resize(rowFirst_[rowCount]);
  std::array<std::uint32_t, kMostRows> fill;
  std::copy(rowFirst_.begin(), rowFirst_.begin() + static_cast<std::ptrdiff_t>(rowCount), fill.begin());
  // A piece's first search starts at row 0, as nearly every one does, and
  // then no occurrence is left out: the test is kept out of that loop.
  Position* const into = begins.data();
  if (first == 0) {
    each([&](std::size_t row, std::size_t begin) { into[fill[row]++] = static_cast<Position>(begin); });
  } else {
    each([&](std::size_t row, std::size_t begin) {
      if (row >= first) into[fill[row]++] = static_cast<Position>(begin);
    });
  }
}

template <TextUnit Unit>
template <class Position>
void PieceRewriter<Unit>::FindByRow(Occurrences<Position>& occurrences, std::size_t first) {
  // Found part after part, which is text order.
  auto& parts = occurrences.found;
  for (auto& part : parts) part.clear();
  rows_.FindAllInParts(base_, [&parts](std::size_t part, std::size_t row, std::size_t begin) {
    parts[part].push_back({static_cast<std::uint16_t>(row), static_cast<Position>(begin)});
  });
  SortByRow(
      [&parts](auto occurrence) {
        for (const auto& part : parts)
          for (const auto& f : part) occurrence(f.row, f.begin);
      },
      first, occurrences.begins);
}

template <TextUnit Unit>
void PieceRewriter<Unit>::FindPackedByRow(std::size_t first) {
  for (auto& part : packed_) part.clear();
  rows_.FindAllInPartsPacked(base_, packed_);
  SortByRow(
      [this](auto occurrence) {
        for (const PackedOccurrences& part : packed_)
          for (const std::uint32_t word : part) occurrence(word & 0xFFFF, word >> 16);
      },
      first, narrow_.begins);
}

template <TextUnit Unit>
template <class Position>
std::size_t PieceRewriter<Unit>::TakeMatchesAt(const std::vector<Position>& begins, std::size_t row) {
  const std::size_t length = rows_.look(row).size();
  std::size_t taken = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Whether a match is free is as good as a coin toss, so it is taken
    // or not without a branch: its bits are tested and set in the eight
    // bytes of covered_ from the one that holds its first unit's bit.
    constexpr std::size_t kBitsPastFirstByte = 64 - 7;
    if (length <= kBitsPastFirstByte) {
      // In locals: the stores through `bytes` could otherwise be them, as
      // far as the compiler knows.  The masks keep it from branching.
      auto* const bytes = reinterpret_cast<unsigned char*>(covered_.data());
      std::uint16_t* const takenAt = takenAt_.data();
      const Position* const at = begins.data();
      const std::uint32_t first = rowFirst_[row], last = rowFirst_[row + 1];
      const std::uint64_t ones = (std::uint64_t{1} << length) - 1;
      const auto mark = static_cast<std::uint16_t>(row + 1);
      for (std::uint32_t k = first; k != last; ++k) {
        const std::size_t begin = at[k];
        std::uint64_t window;
        std::memcpy(&window, bytes + begin / 8, sizeof window);
        const std::uint64_t mask = ones << (begin % 8);
        const std::uint64_t free = ((window & mask) == 0) ? 1 : 0;
        window |= mask & (0 - free);
        std::memcpy(bytes + begin / 8, &window, sizeof window);
        const auto keep = static_cast<std::uint16_t>(free - 1);  // all ones unless free
        takenAt[begin] = static_cast<std::uint16_t>((takenAt[begin] & keep) | (mark & ~keep));
        taken += free;
      }
      return taken;
    }
  }
  for (std::uint32_t k = rowFirst_[row]; k != rowFirst_[row + 1]; ++k) {
    if (Covered(begins[k], length)) continue;
    Cover(begins[k], length);
    MarkTaking(begins[k], row);
    ++taken;
  }
  return taken;
}

template <TextUnit Unit>
void PieceRewriter<Unit>::TakeMatches(std::size_t row) {
  const std::size_t taken =
      narrowBase_ ? TakeMatchesAt(narrow_.begins, row) : TakeMatchesAt(wide_.begins, row);
  if (taken == 0) return;
  replaced_ += taken;
  growth_ += Growth(row) * static_cast<std::ptrdiff_t>(taken);
  pending_ = true;
  if (rows_.feedsLater().test(row)) {
    std::basic_string<Unit> rebuilt;
    AppendRewritten(rebuilt);
    owned_.swap(rebuilt);
    base_ = owned_;
    Rebase(row + 1);
  }
}

template <TextUnit Unit>
void PieceRewriter<Unit>::RewriteDisjoint(std::basic_string_view<Unit> piece, std::basic_string<Unit>& out) {
  std::basic_string_view<Unit> base = piece;
  for (std::size_t first = 0;;) {
    // Found in text order; the round puts in the rows up to `last` and
    // those whose strings feed no row.
    for (auto& part : wide_.found) part.clear();
    std::size_t last = rows_.size();
    rows_.FindAllInParts(base, [&](std::size_t part, std::size_t row, std::size_t begin) {
      if (row < first) return;
      wide_.found[part].push_back({static_cast<std::uint16_t>(row), static_cast<std::uint32_t>(begin)});
      if (row < last && rows_.feedsLater().test(row)) last = row;
    });
    auto takenNow = [&](std::size_t row) { return row <= last || !rows_.mayFeed().test(row); };
    std::size_t size = base.size();
    for (const auto& part : wide_.found)
      for (const auto& f : part)
        if (takenNow(f.row)) size = size + rows_.put(f.row).size() - rows_.look(f.row).size();

    const bool final = last == rows_.size();
    std::basic_string<Unit>& made = final ? out : work_;
    if (!final) made.clear();
    const std::size_t start = made.size();
    made.resize(start + size);
    Unit* into = made.data() + start;
    Unit* const end = into + size;
    // Sixteen units at a time while the room has them past the copy, so
    // that the room is no larger than the piece needs.
    auto copy = [&](const Unit* from, std::size_t count, std::size_t readable) {
      if (static_cast<std::size_t>(end - into) >= kCopySlack) {
        into = CopyUnits(into, from, count, readable);
      } else {
        if (count != 0) std::memcpy(into, from, count * sizeof(Unit));
        into += count;
      }
    };
    std::size_t copied = 0;
    for (const auto& part : wide_.found)
      for (const auto& f : part) {
        if (!takenNow(f.row)) continue;
        copy(base.data() + copied, f.begin - copied, base.size() - copied);
        copy(rows_.paddedPut<Unit>(f.row), rows_.put(f.row).size(), PassRows::kPutReadable);
        copied = f.begin + rows_.look(f.row).size();
        ++replaced_;
      }
    copy(base.data() + copied, base.size() - copied, base.size() - copied);
    if (final) return;
    owned_.swap(work_);
    base = owned_;
    first = last + 1;
  }
}

template <TextUnit Unit>
bool PieceRewriter<Unit>::Covered(std::size_t begin, std::size_t length) const {
  bool any = false;
  ForEachWord(covered_, begin, length, [&](std::uint64_t word, std::uint64_t mask) {
    any = (word & mask) != 0;
    return any;
  });
  return any;
}

template <TextUnit Unit>
void PieceRewriter<Unit>::Cover(std::size_t begin, std::size_t length) {
  ForEachWord(covered_, begin, length, [](std::uint64_t& word, std::uint64_t mask) {
    word |= mask;
    return false;
  });
}

template <TextUnit Unit>
Scans PieceRewriter<Unit>::PrepareRuns(std::size_t row, Entries entries) {
  // Stands before the piece, in the place of the previous piece's last unit
  // (a cut point, or the unit before a safe position); no window that
  // passes can hold it.
  rewritten_.assign(1, rows_.barrier<Unit>());
  AppendRewritten(rewritten_, &plain_, &guarded_);
  if (entries.first == entries.last) return Scans::kMeet;
  search_.Prepare(rows_.look(row));
  return HowScansGo(search_, View(rewritten_), entries.first + 1, entries.last + 1);
}

template <TextUnit Unit>
std::size_t PieceRewriter<Unit>::RunFrom(std::size_t row, std::size_t entry, PieceScan& scan) {
  work_ = rewritten_;
  scan.end = entry + 1;
  return replacer_.ReplaceAllInPiece(work_, rows_.look(row), rows_.putIn<Unit>(row), guarded_,
                                     scan);
}

template <TextUnit Unit>
std::optional<std::size_t> PieceRewriter<Unit>::ExitOf(std::size_t row) {
  const Entries entries = EntriesOf(row);
  auto leavesFrom = [&](std::size_t entry) {
    RunFrom(row, entry, scan_);
    return scan_.end - work_.size();
  };
  const Scans scans = PrepareRuns(row, entries);
  if (scans == Scans::kMeet) return leavesFrom(entries.first);
  if (scans == Scans::kFindWindowFirst) {
    const std::size_t exit = leavesFrom(entries.first);
    bool agreed = true;
    for (std::size_t entry = entries.first + 1; agreed && entry <= entries.last; ++entry)
      agreed = leavesFrom(entry) == exit;
    if (agreed) return exit;
  }
  // The scans leave at different ends: the one that ran here tells.
  if (const KnownEntry* run = KnownRun(row)) return run->exit;
  return std::nullopt;
}

template <TextUnit Unit>
bool PieceRewriter<Unit>::RunRowByRow(std::size_t row, Entries entries, bool probing) {
  // Scans that meet, or find nothing, give one result.
  if (PrepareRuns(row, entries) != Scans::kFindWindowFirst) entries.last = entries.first;
  std::size_t made = 0;
  bool agreed = true;
  for (std::size_t entry = entries.first; entry <= entries.last; ++entry) {
    PieceScan& scan = entry == entries.first ? scan_ : trial_;
    made = RunFrom(row, entry, scan);
    if (entry == entries.first) {
      scanEnd_[row] = scan_.end - work_.size();
    } else if (trial_.replacedAt != scan_.replacedAt) {
      if (!probing) return false;
      // A probe goes on from the first entry.
      agreed = false;
      made = RunFrom(row, entries.first, scan_);
      break;
    }
  }
  if (made == 0) return agreed;
  replaced_ += made;
  if (rows_.feedsLater().test(row)) {
    owned_.assign(work_, 1);
    base_ = owned_;
    Rebase(row + 1);
    return agreed;
  }
  const std::size_t length = rows_.look(row).size();
  auto stretch = plain_.begin();
  for (const std::size_t at : scan_.replacedAt) {
    const std::size_t rewritten = at - 1;  // behind the barrier
    while (std::next(stretch) != plain_.end() && std::next(stretch)->rewritten <= rewritten)
      ++stretch;
    const std::size_t begin = stretch->base + (rewritten - stretch->rewritten);
    Cover(begin, length);
    MarkTaking(begin, row);
  }
  growth_ += Growth(row) * static_cast<std::ptrdiff_t>(made);
  pending_ = true;
  return agreed;
}

template <TextUnit Unit>
void PieceRewriter<Unit>::AppendRewritten(std::basic_string<Unit>& out, std::vector<PlainStretch>* plain,
                                    std::vector<Stretch>* groups) const {
  // Written into room made beforehand: the takings are many and short.
  const std::size_t origin = out.size();
  const std::size_t size = base_.size() + static_cast<std::size_t>(growth_);
  out.resize(origin + size + kCopySlack);
  Unit* const start = out.data();
  Unit* into = start + origin;
  auto at = [&] { return static_cast<std::size_t>(into - start); };
  if (plain != nullptr) plain->assign(1, {0, 0});
  if (groups != nullptr) groups->clear();
  auto nextGroup = groups_.begin();
  // Appends the base's own text from `copied` to `end`, with its groups.
  auto appendPlain = [&](std::size_t copied, std::size_t end) {
    for (; groups != nullptr && nextGroup != groups_.end() && nextGroup->begin < end; ++nextGroup) {
      const std::size_t shift = at() - copied;
      groups->push_back({nextGroup->begin + shift, nextGroup->end + shift});
    }
    into = CopyUnits(into, base_.data() + copied, end - copied, base_.size() - copied);
  };
  std::size_t copied = 0;
  // The takings in text order, from the bits where they start: the loop
  // over a word's bits is left once a word, where looking for the next
  // taking unit by unit would guess wrong at nearly every one.
  const std::size_t words = pending_ ? takenAt_.size() / 64 : 0;
  for (std::size_t w = 0; w < words; ++w)
    for (std::uint64_t bits = TakingsIn(w); bits != 0; bits &= bits - 1) {
      const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      const std::size_t row = takenAt_[i] - 1u;
      appendPlain(copied, i);
      if (groups != nullptr && rows_.guardsGroups())
        groups->push_back({at(), at() + rows_.put(row).size()});
      into = CopyUnits(into, rows_.paddedPut<Unit>(row), rows_.put(row).size(), PassRows::kPutReadable);
      copied = i + rows_.look(row).size();
      if (plain != nullptr) plain->push_back({at() - origin, copied});
    }
  appendPlain(copied, base_.size());
  out.resize(origin + size);
}

template class PieceRewriter<char16_t>;
template class PieceRewriter<char>;

}  // namespace morvane

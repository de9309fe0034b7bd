// Aho-Corasick automata over short ASCII patterns, compiled into a full
// table of transitions so that one table lookup consumes one code unit.
//
// One builder makes the two kinds that the engines read:
//   * forward, ignoring ASCII case: Scan() reports every occurrence of
//     every pattern in a text (the one-scan engine's phrases and codes);
//   * backward, exact: the caller reads a text from its last unit to its
//     first through Next(), and the state reached on the unit at i names
//     every pattern that begins at i (the lossless parse).
// A code unit at or above U+0080 matches no pattern unit; the automata read
// a text of either width (search/text_units.h).  (The search's
// looser equalities are not modelled here; loose_windows.h finds where
// they could matter.)
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "search/text_units.h"

namespace morvane {

enum class LetterCase { kIgnored, kKept };
enum class Reading { kForward, kBackward };

// Occurrences packed in 32-bit words, each pattern | begin << 16, in room
// grown ahead and never filled ahead.
class PackedOccurrences {
 public:
  void clear() { size_ = 0; }
  std::size_t size() const { return size_; }
  const std::uint32_t* begin() const { return words_.get(); }
  const std::uint32_t* end() const { return words_.get() + size_; }

  // Room for `more` words past the end, to be written and then added.
  std::uint32_t* Room(std::size_t more) {
    if (size_ + more > capacity_) {
      capacity_ = std::max(size_ + more, 2 * capacity_);
      auto grown = std::make_unique_for_overwrite<std::uint32_t[]>(capacity_);
      if (size_ != 0) std::memcpy(grown.get(), words_.get(), size_ * sizeof(std::uint32_t));
      words_ = std::move(grown);
    }
    return words_.get() + size_;
  }
  void Add(std::size_t written) { size_ += written; }

 private:
  std::unique_ptr<std::uint32_t[]> words_;
  std::size_t size_ = 0, capacity_ = 0;
};

// `Offset` holds a state; a table of more than 2^N transitions for an
// N-bit offset does not build.
template <class Offset>
class Automaton {
 public:
  // A state is held as the offset of its row in the table, so that one
  // lookup and one addition make a step.
  using State = Offset;
  // Nothing read yet, or nothing read since a unit that no pattern holds.
  static constexpr State kStart = 0;

  // Throws std::invalid_argument for an empty, overlong (over 255 units)
  // or non-ASCII pattern, and for a table too large for `Offset`.
  Automaton(std::span<const std::u16string_view> patterns, LetterCase letterCase, Reading reading);

  // The state after reading `unit`.
  template <TextUnit Unit>
  State Next(State state, Unit unit) const {
    return next_[state + ClassOf(unit)];
  }

  // Calls found(pattern) for every pattern that the unit which led to
  // `state` completes, longest first: one that ends there, or, read
  // backward, one that begins there.  `pattern` indexes the constructor's
  // list.
  template <class Found>
  void ForEachPattern(State state, Found found) const;

  // For a forward automaton: calls found(pattern, begin) for every
  // occurrence of every pattern in `text`, overlapping ones included, in
  // order of their end, and for one end in an unspecified order.
  template <TextUnit Unit, class Found>
  void Scan(std::basic_string_view<Unit> text, Found found) const;

  // Scan()'s occurrences as the scan meets them, those ending in each of
  // kParts stretches of the text, one after another, reported as
  // found(part, pattern, begin): each part's in Scan()'s order, the parts
  // side by side.  Taken part after part they come in Scan()'s order, and
  // the scan holds none of them back meanwhile.
  static constexpr std::size_t kParts = 4;
  template <TextUnit Unit, class Found>
  void ScanInParts(std::basic_string_view<Unit> text, Found found) const;

  // ScanInParts()'s occurrences appended to parts[part] as packed words,
  // for a text of fewer than 2^16 units: the same occurrences in the same
  // order, written without a branch on how many end at a unit.
  static constexpr std::size_t kMostPackedUnits = (std::size_t{1} << 16) - 1;
  template <TextUnit Unit>
  void ScanInPartsPacked(std::basic_string_view<Unit> text,
                         std::array<PackedOccurrences, kParts>& parts) const;

 private:
  static constexpr std::size_t kAscii = 128;
  // Hits are collected this many units at a time, without a branch per
  // unit on whether the state reports (which the text makes unpredictable).
  static constexpr std::size_t kBlock = 256;
  // Longer texts are read as this many streams side by side, each through
  // its own stretch: a step waits for its table lookup, and the lookups of
  // independent streams overlap.
  static constexpr std::size_t kStreams = kParts;
  static constexpr std::size_t kLeastStreamUnits = 1024;

  // The constructor's four steps.  While they run, next_ holds state
  // numbers (Edge) until StoreTables turns them into offsets.
  using PatternLists = std::vector<std::vector<std::uint16_t>>;
  // Validates the patterns and gives each unit they hold its class, case
  // partners one class when case is ignored; sets longest_.
  void MakeClasses(std::span<const std::u16string_view> patterns, LetterCase letterCase);
  // The trie of the patterns, read in `reading`'s order: its edges in
  // next_, and for each state the patterns that end there.
  PatternLists BuildTrie(std::span<const std::u16string_view> patterns, Reading reading);
  // Completes every state's transitions through the failure links, and
  // returns each state's outputs, longest first.
  PatternLists LinkFailures(PatternLists own);
  // Renumbers the states, those that report last, stores the transitions
  // as offsets, and the outputs in their tables.
  void StoreTables(std::span<const std::u16string_view> patterns, const PatternLists& outputs);
  // The transition of `state`, a state number, on class `cls`.
  Offset& Edge(std::size_t state, std::size_t cls) { return next_[state * classes_ + cls]; }

  struct Hit {
    std::uint32_t end;
    Offset state;
  };
  // Reports the occurrences that `hits` name, as those of `part`.
  template <class Found>
  void Report(const Hit* hits, std::size_t count, std::size_t part, Found& found) const;
  void ReportPacked(const Hit* hits, std::size_t count, PackedOccurrences& into) const;
  // Scans `text` in parts, handing report(hits, count, part) each block of
  // hits of a part.
  template <TextUnit Unit, class Reporter>
  void ScanWith(std::basic_string_view<Unit> text, Reporter report) const;
  // ScanWith() from text[from] on, in the state reached before it, every
  // hit one of `part`.
  template <TextUnit Unit, class Reporter>
  void ScanFrom(std::basic_string_view<Unit> text, std::size_t from, std::size_t state,
                std::size_t part, Reporter& report) const;
  // The state reached before text[end]: the one reached on the last
  // longest_ units alone, since a state stands for no more of the text.
  template <TextUnit Unit>
  std::size_t StateBefore(std::basic_string_view<Unit> text, std::size_t end) const;

  std::uint8_t ClassOf(char16_t unit) const { return unit < kBytes ? classOf_[unit] : 0; }
  std::uint8_t ClassOf(char byte) const { return classOf_[UnitValue(byte)]; }
  // The reporting state at `state`, counted from the first: a division by
  // classes_ done as a multiplication, since a report comes every few
  // units.  Exact, as every offset is below 2^32 / classes_.
  std::size_t ReportingIndex(std::size_t state) const {
    return static_cast<std::size_t>(((state - firstReporting_) * classesInverse_) >> 32);
  }

  static constexpr std::size_t kBytes = 256;
  std::uint8_t classOf_[kBytes] = {};  // 0: in no pattern, as for every unit past ASCII
  std::size_t classes_ = 1;
  std::uint64_t classesInverse_ = 0;  // 2^32 / classes_, rounded up
  std::vector<Offset> next_;          // next_[offset + class]
  // States that report come last: a state reports exactly when its offset
  // is at least firstReporting_.  The outputs of the reporting state at
  // offset s: out_[outFirst_[r], outFirst_[r + 1]) with
  // r = (s - firstReporting_) / classes_.
  std::size_t firstReporting_ = 0;
  std::vector<std::uint32_t> outFirst_;
  // A pattern that a state reports, with its length, so that a report
  // takes one lookup.
  struct Output {
    std::uint16_t pattern;
    std::uint8_t length;
  };
  std::vector<Output> out_;
  // The first kPackedOutputs outputs of each reporting state, each as
  // pattern - (length << 16), so that adding its end << 16 packs the
  // occurrence; and how many outputs the state has.
  static constexpr std::size_t kPackedOutputs = 4;
  std::vector<std::uint32_t> packed_;
  std::vector<std::uint16_t> outputs_;
  std::size_t mostOutputs_ = 0;
  std::size_t longest_ = 0;
};

extern template class Automaton<std::uint16_t>;
extern template class Automaton<std::uint32_t>;

template <class Offset>
template <class Found>
void Automaton<Offset>::ForEachPattern(State state, Found found) const {
  if (state < firstReporting_) return;
  const std::size_t reporting = ReportingIndex(state);
  for (std::uint32_t o = outFirst_[reporting]; o != outFirst_[reporting + 1]; ++o)
    found(std::size_t{out_[o].pattern});
}

template <class Offset>
template <class Found>
void Automaton<Offset>::Report(const Hit* hits, std::size_t count, std::size_t part,
                               Found& found) const {
  // The tables in locals: what `found` stores could otherwise be them, as
  // far as the compiler knows, and they would be loaded again for each.
  const std::uint32_t* const outFirst = outFirst_.data();
  const Output* const out = out_.data();
  for (std::size_t h = 0; h < count; ++h) {
    const std::size_t reporting = ReportingIndex(hits[h].state);
    const std::uint32_t last = outFirst[reporting + 1];
    for (std::uint32_t o = outFirst[reporting]; o != last; ++o)
      found(part, std::size_t{out[o].pattern}, hits[h].end - out[o].length);
  }
}

template <class Offset>
template <TextUnit Unit, class Reporter>
void Automaton<Offset>::ScanFrom(std::basic_string_view<Unit> text, std::size_t from,
                                 std::size_t state, std::size_t part, Reporter& report) const {
  const Offset* next = next_.data();
  Hit hits[kBlock];
  for (std::size_t block = from; block < text.size(); block += kBlock) {
    const std::size_t blockEnd = std::min(text.size(), block + kBlock);
    std::size_t count = 0;
    for (std::size_t i = block; i < blockEnd; ++i) {
      state = next[state + ClassOf(text[i])];
      hits[count] = {static_cast<std::uint32_t>(i + 1), static_cast<Offset>(state)};
      count += state >= firstReporting_;
    }
    report(hits, count, part);
  }
}

template <class Offset>
template <TextUnit Unit, class Found>
void Automaton<Offset>::Scan(std::basic_string_view<Unit> text, Found found) const {
  struct Occurrence {
    std::size_t pattern, begin;
  };
  std::vector<Occurrence> waiting[kParts];
  ScanInParts(text, [&](std::size_t part, std::size_t pattern, std::size_t begin) {
    if (part == 0)
      found(pattern, begin);
    else
      waiting[part].push_back({pattern, begin});
  });
  for (std::size_t part = 1; part < kParts; ++part)
    for (const Occurrence& occurrence : waiting[part]) found(occurrence.pattern, occurrence.begin);
}

template <class Offset>
template <TextUnit Unit, class Found>
void Automaton<Offset>::ScanInParts(std::basic_string_view<Unit> text, Found found) const {
  ScanWith(text, [&](const Hit* hits, std::size_t count, std::size_t part) {
    Report(hits, count, part, found);
  });
}

template <class Offset>
template <TextUnit Unit, class Reporter>
void Automaton<Offset>::ScanWith(std::basic_string_view<Unit> text, Reporter report) const {
  if (text.size() < kStreams * kLeastStreamUnits) return ScanFrom(text, 0, kStart, 0, report);
  // Stream k reads `length` units from begin[k], the last stream then the
  // rest alone; each stream's occurrences are a part.
  const Offset* next = next_.data();
  const std::size_t length = text.size() / kStreams;
  std::size_t begin[kStreams], state[kStreams];
  for (std::size_t k = 0; k < kStreams; ++k) {
    begin[k] = length * k;
    state[k] = StateBefore(text, begin[k]);
  }
  Hit hits[kStreams][kBlock];
  for (std::size_t block = 0; block < length; block += kBlock) {
    const std::size_t blockEnd = std::min(length, block + kBlock);
    std::size_t count[kStreams] = {};
    for (std::size_t i = block; i < blockEnd; ++i)
      for (std::size_t k = 0; k < kStreams; ++k) {
        state[k] = next[state[k] + ClassOf(text[begin[k] + i])];
        hits[k][count[k]] = {static_cast<std::uint32_t>(begin[k] + i + 1),
                             static_cast<Offset>(state[k])};
        count[k] += state[k] >= firstReporting_;
      }
    for (std::size_t k = 0; k < kStreams; ++k) report(hits[k], count[k], k);
  }
  ScanFrom(text, begin[kStreams - 1] + length, state[kStreams - 1], kStreams - 1, report);
}

template <class Offset>
template <TextUnit Unit>
std::size_t Automaton<Offset>::StateBefore(std::basic_string_view<Unit> text,
                                           std::size_t end) const {
  std::size_t state = kStart;
  for (std::size_t i = end > longest_ ? end - longest_ : 0; i < end; ++i)
    state = next_[state + ClassOf(text[i])];
  return state;
}

}  // namespace morvane

// Aho-Corasick automata over short ASCII patterns, compiled into a full
// table of transitions so that one table lookup consumes one code unit.
//
// One builder makes the two kinds that the engines read:
//   * forward, ignoring ASCII case: Scan() reports every occurrence of
//     every pattern in a text (the one-scan engine's phrases and codes);
//   * backward, exact: the caller reads a text from its last unit to its
//     first through Next(), and the state reached on the unit at i names
//     every pattern that begins at i (the lossless parse).
// A code unit at or above U+0080 matches no pattern unit.  (The search's
// looser equalities are not modelled here; loose_windows.h finds where
// they could matter.)
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace morvane {

enum class LetterCase { kIgnored, kKept };
enum class Reading { kForward, kBackward };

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
  State Next(State state, char16_t unit) const { return next_[state + ClassOf(unit)]; }

  // Calls found(pattern) for every pattern that the unit which led to
  // `state` completes, longest first: one that ends there, or, read
  // backward, one that begins there.  `pattern` indexes the constructor's
  // list.
  template <class Found>
  void ForEachPattern(State state, Found found) const;

  // For a forward automaton: calls found(pattern, begin) for every
  // occurrence of every pattern in `text`, overlapping ones included, in
  // order of their end, and for one end in an unspecified order.
  template <class Found>
  void Scan(std::u16string_view text, Found found) const;

 private:
  static constexpr std::size_t kAscii = 128;
  // Hits are collected this many units at a time, without a branch per
  // unit on whether the state reports (which the text makes unpredictable).
  static constexpr std::size_t kBlock = 256;

  std::uint8_t ClassOf(char16_t unit) const { return unit < kAscii ? classOf_[unit] : 0; }

  std::uint8_t classOf_[kAscii] = {};  // 0: in no pattern
  std::size_t classes_ = 1;
  std::vector<Offset> next_;  // next_[offset + class]
  // States that report come last: a state reports exactly when its offset
  // is at least firstReporting_.  The outputs of the reporting state at
  // offset s: out_[outFirst_[r], outFirst_[r + 1]) with
  // r = (s - firstReporting_) / classes_.
  std::size_t firstReporting_ = 0;
  std::vector<std::uint32_t> outFirst_;
  std::vector<std::uint16_t> out_;
  std::vector<std::uint8_t> length_;  // of each pattern
};

extern template class Automaton<std::uint16_t>;
extern template class Automaton<std::uint32_t>;

template <class Offset>
template <class Found>
void Automaton<Offset>::ForEachPattern(State state, Found found) const {
  if (state < firstReporting_) return;
  const std::size_t reporting = (state - firstReporting_) / classes_;
  for (std::uint32_t o = outFirst_[reporting]; o != outFirst_[reporting + 1]; ++o)
    found(std::size_t{out_[o]});
}

template <class Offset>
template <class Found>
void Automaton<Offset>::Scan(std::u16string_view text, Found found) const {
  const Offset* next = next_.data();
  const std::uint32_t* outFirst = outFirst_.data();
  struct Hit {
    std::uint32_t end;
    Offset state;
  };
  Hit hits[kBlock];
  std::size_t state = 0;
  for (std::size_t block = 0; block < text.size(); block += kBlock) {
    const std::size_t blockEnd = std::min(text.size(), block + kBlock);
    std::size_t count = 0;
    for (std::size_t i = block; i < blockEnd; ++i) {
      state = next[state + ClassOf(text[i])];
      hits[count] = {static_cast<std::uint32_t>(i + 1), static_cast<Offset>(state)};
      count += state >= firstReporting_;
    }
    for (std::size_t h = 0; h < count; ++h) {
      const std::size_t reporting = (hits[h].state - firstReporting_) / classes_;
      for (std::uint32_t o = outFirst[reporting]; o != outFirst[reporting + 1]; ++o)
        found(std::size_t{out_[o]}, hits[h].end - length_[out_[o]]);
    }
  }
}

}  // namespace morvane

// A case-insensitive multi-pattern automaton: Aho-Corasick, compiled into a
// full table of transitions so that one table lookup consumes one code unit.
//
// Patterns are ASCII.  A text code unit matches a pattern's unit when the
// two are equal or ASCII case partners; every code unit at or above U+0080
// matches nothing.  (The search's looser equalities are not modelled here;
// loose_windows.h finds where they could matter.)
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace morvane {

class PatternAutomaton {
 public:
  // Throws std::invalid_argument for an empty or non-ASCII pattern.
  explicit PatternAutomaton(std::span<const std::u16string_view> patterns);

  // Calls found(pattern, begin) for every occurrence of every pattern in
  // `text`, overlapping ones included: in order of their end, and for one
  // end in an unspecified order.  `pattern` indexes the constructor's list.
  template <class Found>
  void Scan(std::u16string_view text, Found found) const;

 private:
  // A state is held as the offset of its row in next_, so that one lookup
  // and one addition make a step.  States that report come last: a state
  // reports exactly when its offset is at least firstReporting_.
  using Offset = std::uint16_t;

  std::uint8_t ClassOf(char16_t unit) const { return unit < kAscii ? classOf_[unit] : 0; }

  static constexpr std::size_t kAscii = 128;
  // Hits are collected this many units at a time, without a branch per
  // unit on whether the state reports (which the text makes unpredictable).
  static constexpr std::size_t kBlock = 256;

  std::uint8_t classOf_[kAscii] = {};  // 0: in no pattern
  std::size_t classes_ = 1;
  std::vector<Offset> next_;  // next_[offset + class]
  std::size_t firstReporting_ = 0;
  // The outputs of the reporting state at offset s:
  // out_[outFirst_[r], outFirst_[r + 1]) with r = (s - firstReporting_) / classes_.
  std::vector<std::uint32_t> outFirst_;
  std::vector<std::uint16_t> out_;
  std::vector<std::uint8_t> length_;  // of each pattern
};

template <class Found>
void PatternAutomaton::Scan(std::u16string_view text, Found found) const {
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
        found(out_[o], hits[h].end - length_[out_[o]]);
    }
  }
}

}  // namespace morvane

// A case-insensitive multi-pattern automaton: Aho-Corasick, compiled into a
// full table of transitions so that one table lookup consumes one code unit.
//
// Patterns are ASCII.  A text code unit matches a pattern's unit when the
// two are equal or ASCII case partners; every code unit at or above U+0080
// matches nothing.  (The search's looser equalities are not modelled here;
// loose_windows.h finds where they could matter.)
#pragma once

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
  using State = std::uint16_t;

  std::uint8_t ClassOf(char16_t unit) const {
    return unit < kAscii ? classOf_[unit] : 0;
  }

  static constexpr std::size_t kAscii = 128;
  std::uint8_t classOf_[kAscii] = {};  // 0: in no pattern
  std::size_t classes_ = 1;
  std::vector<State> next_;              // next_[state * classes_ + class]
  std::vector<std::uint32_t> outFirst_;  // outputs of s: out_[outFirst_[s], outFirst_[s + 1])
  std::vector<std::uint16_t> out_;
  std::vector<std::uint8_t> length_;     // of each pattern
};

template <class Found>
void PatternAutomaton::Scan(std::u16string_view text, Found found) const {
  const State* next = next_.data();
  const std::uint32_t* outFirst = outFirst_.data();
  std::size_t state = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    state = next[state * classes_ + ClassOf(text[i])];
    for (std::uint32_t o = outFirst[state]; o != outFirst[state + 1]; ++o)
      found(out_[o], i + 1 - length_[out_[o]]);
  }
}

}  // namespace morvane

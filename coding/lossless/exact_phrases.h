// Where the dictionary's phrases begin in a text, letter for letter.
//
// An Aho-Corasick automaton over the phrases written backwards, compiled
// into a full table of transitions, read over a text from its last code
// unit to its first: the state reached on reading the unit at position i
// names every phrase that begins at i, exactly as the dictionary writes it.
// One table lookup per code unit, so a whole text costs time linear in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "coding/dictionary.h"

namespace morvane {

class ExactPhrases {
 public:
  using State = std::uint16_t;
  // Nothing read yet, or nothing read since a unit that no phrase holds.
  static constexpr State kStart = 0;

  // Built once, on first use.
  static const ExactPhrases& Get();

  // The state after reading `unit`, which stands just before what was read.
  State Next(State state, char16_t unit) const { return next_[state * classes_ + ClassOf(unit)]; }

  // Calls found(row) for every row whose phrase begins at the unit that led
  // to `state`, longest phrase first.  `row` indexes kDictionary.
  template <class Found>
  void ForEachPhrase(State state, Found found) const;

 private:
  ExactPhrases();

  static constexpr std::size_t kAscii = 128;  // every phrase is ASCII
  static constexpr std::uint16_t kNoRow = 0xFFFF;

  std::size_t ClassOf(char16_t unit) const { return unit < kAscii ? classOf_[unit] : 0; }

  std::uint8_t classOf_[kAscii] = {};  // 0: a unit in no phrase
  std::size_t classes_ = 1;
  std::vector<State> next_;         // next_[state * classes_ + class]
  std::vector<std::uint16_t> row_;  // the phrase the state spells, or kNoRow
  // The longest proper suffix of the state that spells a phrase, or kStart.
  std::vector<State> shorter_;
};

template <class Found>
void ExactPhrases::ForEachPhrase(State state, Found found) const {
  if (row_[state] == kNoRow) state = shorter_[state];
  for (; state != kStart; state = shorter_[state]) found(std::size_t{row_[state]});
}

}  // namespace morvane

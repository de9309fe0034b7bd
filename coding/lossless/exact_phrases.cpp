/*
 * Builds the transition table that finds phrases in a text read backwards. The constructor numbers
 * the units phrases use, lays the reversed phrases out as a trie, then fills its gaps breadth
 * first, so that a reader never has to retry a unit.
 */
#include "coding/lossless/exact_phrases.h"

#include <limits>
#include <stdexcept>

namespace morvane {

const ExactPhrases& ExactPhrases::Get() {
  static const ExactPhrases phrases;
  return phrases;
}

ExactPhrases::ExactPhrases() {
  for (const Row& row : kDictionary)
    for (char16_t unit : row.phrase) {
      if (unit >= kAscii) throw std::logic_error("a phrase is not ASCII");
      // Numbers start at 1; class 0 is left to units in no phrase, which lead back to kStart.
      if (classOf_[unit] == 0) classOf_[unit] = static_cast<std::uint8_t>(classes_++);
    }

  // The trie of the reversed phrases; 0 in `next_` stands for "no child".
  auto addState = [&] {
    next_.resize(next_.size() + classes_, kStart);
    row_.push_back(kNoRow);
    shorter_.push_back(kStart);
    if (row_.size() > std::numeric_limits<State>::max())
      throw std::logic_error("too many phrase states");
    return static_cast<State>(row_.size() - 1);
  };
  addState();
  for (std::size_t r = 0; r < kDictionary.size(); ++r) {
    const std::u16string_view phrase = kDictionary[r].phrase;
    State state = kStart;
    for (auto unit = phrase.rbegin(); unit != phrase.rend(); ++unit) {
      const std::size_t at = state * classes_ + ClassOf(*unit);
      if (next_[at] == kStart) {
        // addState may reallocate next_, so the slot is kept as an index, not a reference.
        const State child = addState();
        next_[at] = child;
      }
      state = next_[at];
    }
    row_[state] = static_cast<std::uint16_t>(r);
  }

  // Breadth first, every state's failure state is done before it is needed;
  // a missing child becomes the failure state's transition.
  std::vector<State> failure(row_.size(), kStart);
  std::vector<State> queue;
  // These keep kStart as failure state; the loop below would make each its own.
  for (std::size_t c = 0; c < classes_; ++c)
    if (next_[c] != kStart) queue.push_back(next_[c]);
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const State state = queue[head];
    const State fail = failure[state];
    // Were "a" and "an" phrases, the state for "na" would fail to "a", and both would be found.
    shorter_[state] = row_[fail] != kNoRow ? fail : shorter_[fail];
    for (std::size_t c = 0; c < classes_; ++c) {
      State& child = next_[state * classes_ + c];
      if (child == kStart) {
        child = next_[fail * classes_ + c];
      } else {
        failure[child] = next_[fail * classes_ + c];
        queue.push_back(child);
      }
    }
  }
}

}  // namespace morvane

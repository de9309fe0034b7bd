/*
 * Compresses with phrases matched exactly as written, never touching units that overlap a byte
 * group. One function builds a text greedily, row after row in dictionary order; the other
 * computes the largest saving that any choice of non-overlapping phrases can reach, which bounds
 * the greedy result.
 */
#include "oracle/exact_parses.h"

#include <algorithm>
#include <vector>

#include "coding/dictionary.h"
#include "oracle/literal_passes.h"

namespace morvane::oracle {
namespace {

bool PhraseAt(std::u16string_view text, std::size_t i, std::u16string_view phrase) {
  return text.substr(i).starts_with(phrase);
}

std::vector<bool> InByteGroup(std::u16string_view text) {
  std::vector<bool> in(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) in[i] = OverlapsByteGroup(text, i, i);
  return in;
}

// `end` is exclusive and must not pass the text's end; both callers make sure by matching the
// phrase first.
bool AnyTaken(const std::vector<bool>& taken, std::size_t begin, std::size_t end) {
  return std::find(taken.begin() + static_cast<std::ptrdiff_t>(begin),
                   taken.begin() + static_cast<std::ptrdiff_t>(end), true) !=
         taken.begin() + static_cast<std::ptrdiff_t>(end);
}

}  // namespace

std::u16string GreedyExactCompress(std::u16string_view text) {
  std::vector<bool> taken = InByteGroup(text);
  // Set only at a phrase's first unit; the output loop jumps over the rest.
  std::vector<const Row*> codeAt(text.size(), nullptr);
  for (const Row& row : kDictionary) {
    const std::size_t length = row.phrase.size();
    for (std::size_t i = 0; i + length <= text.size();) {
      if (PhraseAt(text, i, row.phrase) && !AnyTaken(taken, i, i + length)) {
        std::fill_n(taken.begin() + static_cast<std::ptrdiff_t>(i), length, true);
        codeAt[i] = &row;
        // Resuming after the phrase keeps matches of one row apart: "aa" in "aaa" is taken once,
        // at 0.
        i += length;
      } else {
        ++i;
      }
    }
  }
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    if (codeAt[i] != nullptr) {
      out += codeAt[i]->code;
      i += codeAt[i]->phrase.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::size_t MostBytesSaved(std::u16string_view text) {
  const std::vector<bool> inGroup = InByteGroup(text);
  // most[i]: for text[i..].  A code takes 2 bytes for its phrase's length.
  std::vector<std::size_t> most(text.size() + 1, 0);
  // Going backward, most[end] is already final when a phrase beginning at i needs it. The starting
  // value leaves text[i] uncoded; a phrase of 5 units offers 3 plus most[end].
  for (std::size_t i = text.size(); i-- > 0;) {
    most[i] = most[i + 1];
    for (const Row& row : kDictionary) {
      const std::size_t end = i + row.phrase.size();
      if (PhraseAt(text, i, row.phrase) && !AnyTaken(inGroup, i, end))
        most[i] = std::max(most[i], row.phrase.size() - 2 + most[end]);
    }
  }
  return most[0];
}

}  // namespace morvane::oracle

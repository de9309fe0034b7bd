/*
 * Two models of exact-phrase compression that share one rule: a phrase touching a bracketed byte
 * group is left alone. The greedy one lets rows claim units in dictionary order and then writes
 * the text out. The other gathers every allowed occurrence and works out the best total saving
 * from the end backwards.
 */
#include "support/exact_parses.h"

#include <algorithm>
#include <vector>

#include "coding/dictionary.h"
#include "support/literal_groups.h"

namespace morvane::oracle {
namespace {

bool AnyTaken(const std::vector<bool>& taken, std::size_t begin, std::size_t end) {
  return std::find(taken.begin() + static_cast<std::ptrdiff_t>(begin),
                   taken.begin() + static_cast<std::ptrdiff_t>(end),
                   true) != taken.begin() + static_cast<std::ptrdiff_t>(end);
}

}  // namespace

std::u16string GreedyExactCompress(std::u16string_view text) {
  std::vector<bool> taken = InByteGroup(text);
  std::vector<const Row*> codeAt(text.size(), nullptr);
  for (const Row& row : kDictionary) {
    // No phrase may be empty: the loop below would never move on.
    const std::size_t length = row.phrase.size();
    for (std::size_t i = text.find(row.phrase); i != std::u16string_view::npos;
         i = text.find(row.phrase, i)) {
      if (AnyTaken(taken, i, i + length)) {
        // Moves by one unit only, as a free occurrence may begin inside the blocked one.
        ++i;
        continue;
      }
      std::fill_n(taken.begin() + static_cast<std::ptrdiff_t>(i), length, true);
      codeAt[i] = &row;
      i += length;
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
  // Every occurrence of every phrase, by where it begins.
  std::vector<std::vector<std::size_t>> lengthsAt(text.size());
  for (const Row& row : kDictionary)
    for (std::size_t i = text.find(row.phrase); i != std::u16string_view::npos;
         i = text.find(row.phrase, i + 1))
      if (!AnyTaken(inGroup, i, i + row.phrase.size())) lengthsAt[i].push_back(row.phrase.size());
  // most[i]: for text[i..].  A code takes 2 bytes for its phrase's length.
  std::vector<std::size_t> most(text.size() + 1, 0);
  // Runs backwards because each entry reads later ones. With 7 units, a phrase of 5 at 0 and one
  // of 6 at 1, most[1] is 4, and most[0] keeps that 4 over the 3 from the phrase at 0.
  for (std::size_t i = text.size(); i-- > 0;) {
    // The choice of writing unit i as it is, which saves nothing.
    most[i] = most[i + 1];
    for (std::size_t length : lengthsAt[i])
      most[i] = std::max(most[i], length - 2 + most[i + length]);
  }
  return most[0];
}

}  // namespace morvane::oracle

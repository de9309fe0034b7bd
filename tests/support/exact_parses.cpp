/*
 * Compresses a text with phrases matched unit for unit, in two ways, and measures the most that
 * such codes can save. Phrases touching a bracketed byte group are passed over in both. The greedy
 * way lets rows claim units in table order and writes the text afterwards. The other gathers the
 * occurrences, works out the best saving from the end of the text backwards, then walks forwards
 * along a path that reaches it.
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

std::u16string GreedyExactCompress(std::u16string_view text, const Table& table) {
  // Groups start out as taken, so one test keeps a phrase off both the groups and the codes of
  // earlier rows.
  std::vector<bool> taken = InByteGroup(text);
  std::vector<const Row*> codeAt(text.size(), nullptr);
  for (const Row& row : table) {
    const std::size_t length = row.phrase.size();
    for (std::size_t i = text.find(row.phrase); i != std::u16string_view::npos;
         i = text.find(row.phrase, i)) {
      // Moves on by one unit only, as a free occurrence may begin inside the refused one: with
      // unit 0 of "ababa" taken, "aba" is refused at 0 and found at 2.
      if (AnyTaken(taken, i, i + length)) {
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

namespace {

// Every occurrence of every phrase outside the groups, by where it begins,
// and most[i], the bytes that codes for them can save in text[i..].
struct Occurrences {
  std::vector<std::vector<const Row*>> at;
  std::vector<std::size_t> most;
};

Occurrences FindOccurrences(std::u16string_view text, const Table& table) {
  const std::vector<bool> inGroup = InByteGroup(text);
  Occurrences found;
  found.at.resize(text.size());
  for (const Row& row : table)
    for (std::size_t i = text.find(row.phrase); i != std::u16string_view::npos;
         i = text.find(row.phrase, i + 1))
      if (!AnyTaken(inGroup, i, i + row.phrase.size())) found.at[i].push_back(&row);
  // A code takes 2 bytes for its phrase's length.
  found.most.assign(text.size() + 1, 0);
  // Backwards, since each entry reads later ones; the extra last entry, 0, serves a phrase that
  // ends the text. A 5-unit phrase at i offers 3 + most[i + 5], against most[i + 1] for leaving
  // the unit.
  for (std::size_t i = text.size(); i-- > 0;) {
    found.most[i] = found.most[i + 1];
    for (const Row* row : found.at[i])
      found.most[i] =
          std::max(found.most[i], row->phrase.size() - 2 + found.most[i + row->phrase.size()]);
  }
  return found;
}

}  // namespace

std::size_t MostBytesSaved(std::u16string_view text, const Table& table) {
  return FindOccurrences(text, table).most[0];
}

std::u16string FewestBytesExactCompress(std::u16string_view text, const Table& table) {
  const Occurrences found = FindOccurrences(text, table);
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    // The longest phrase here that keeps the most saved (any phrase is
    // longer than the unit alone), else the unit.
    const Row* chosen = nullptr;
    for (const Row* row : found.at[i]) {
      const std::size_t length = row->phrase.size();
      // Strictly longer, so of equal phrases the row met first stays; a phrase that only ties with
      // the plain unit still wins.
      if (length - 2 + found.most[i + length] == found.most[i] &&
          (chosen == nullptr || length > chosen->phrase.size()))
        chosen = row;
    }
    if (chosen == nullptr) {
      out += text[i++];
    } else {
      out += chosen->code;
      i += chosen->phrase.size();
    }
  }
  return out;
}

}  // namespace morvane::oracle

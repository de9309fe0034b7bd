/*
 * Compiles a list of short ASCII patterns into one flat table of transitions and writes the
 * occurrences that a scan meets as packed words. Construction is a strict sequence: units get
 * classes, which fix the row width; the patterns become a trie of numbered states; failure links
 * fill the missing transitions; and the states are renumbered and stored as row offsets. Until
 * that last step next_ holds state numbers, so it can't be scanned earlier. Packed reporting then
 * relies on the output tables built there.
 */
#include "search/automaton.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "search/ascii_case.h"

namespace morvane {

namespace {

[[noreturn]] void Refuse(const char* why) {
  throw std::invalid_argument(std::string("Automaton: ") + why);
}

}  // namespace

template <class Offset>
Automaton<Offset>::Automaton(std::span<const std::u16string_view> patterns, LetterCase letterCase,
                             Reading reading) {
  // Must run first: classes_ is the row width that Edge() multiplies by, so it can't change once
  // the trie has a row.
  MakeClasses(patterns, letterCase);
  const PatternLists outputs = LinkFailures(BuildTrie(patterns, reading));
  StoreTables(patterns, outputs);
}

template <class Offset>
void Automaton<Offset>::MakeClasses(std::span<const std::u16string_view> patterns,
                                    LetterCase letterCase) {
  // Pattern indexes and the per-state output counts are both kept in 16 bits.
  if (patterns.size() > std::numeric_limits<std::uint16_t>::max()) Refuse("too many patterns");
  // One class per unit that some pattern holds, case partners sharing it
  // when case is ignored.
  auto key = [letterCase](char16_t unit) {
    return letterCase == LetterCase::kIgnored ? AsciiLower(unit) : unit;
  };
  for (std::u16string_view pattern : patterns) {
    // An empty pattern would end at the root and make it report; a length over 255 would not fit
    // Output::length.
    if (pattern.empty() || pattern.size() > std::numeric_limits<std::uint8_t>::max())
      Refuse("empty or overlong pattern");
    for (char16_t unit : pattern) {
      if (unit >= kAscii) Refuse("non-ASCII pattern");
      // Class 0 doubles as "not seen yet", so numbering starts at 1. With at most 128 distinct
      // units the highest class is 128, which fits a byte.
      if (classOf_[key(unit)] == 0) classOf_[key(unit)] = static_cast<std::uint8_t>(classes_++);
    }
    longest_ = std::max(longest_, pattern.size());
  }
  // Gives capitals the class of their small letters when case is ignored: for the pattern "Ab"
  // only 'a' and 'b' were numbered, and 'A' and 'B' copy them here.
  for (char16_t unit = 0; unit < kAscii; ++unit) classOf_[unit] = classOf_[key(unit)];
}

template <class Offset>
typename Automaton<Offset>::PatternLists Automaton<Offset>::BuildTrie(
    std::span<const std::u16string_view> patterns, Reading reading) {
  // 0 in next_ stands for "no edge" until the links are made, which is
  // unambiguous because no edge leads back to the root.
  PatternLists own(1);
  next_.assign(classes_, 0);
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    const std::u16string_view pattern = patterns[p];
    std::size_t state = 0;
    for (std::size_t k = 0; k < pattern.size(); ++k) {
      const char16_t unit =
          reading == Reading::kForward ? pattern[k] : pattern[pattern.size() - 1 - k];
      Offset& to = Edge(state, ClassOf(unit));
      if (to == 0) {
        // Checked before the cast, which would otherwise wrap and point the edge at an earlier
        // state.
        if (own.size() > std::numeric_limits<Offset>::max()) Refuse("too many states");
        to = static_cast<Offset>(own.size());
        own.emplace_back();
        next_.resize(own.size() * classes_, 0);
      }
      // Read through Edge() again because the resize may have moved next_ and left `to` dangling.
      state = Edge(state, ClassOf(unit));
    }
    // Duplicate patterns end in the same state, and each keeps its own index there.
    own[state].push_back(static_cast<std::uint16_t>(p));
  }
  return own;
}

template <class Offset>
typename Automaton<Offset>::PatternLists Automaton<Offset>::LinkFailures(PatternLists own) {
  // Breadth first: each state's failure link is shallower, so its row of
  // transitions and its outputs are complete when the state is reached.
  // A state's own patterns come before its failure state's, which are
  // shorter: the outputs are longest first.
  const std::size_t states = own.size();
  std::vector<Offset> failure(states, 0), order;
  PatternLists outputs(states);
  // The root's children keep failure 0. The root's missing edges also stay 0, which now means
  // "stay at the root".
  for (std::size_t cls = 0; cls < classes_; ++cls)
    if (Offset to = Edge(0, cls); to != 0) order.push_back(to);
  // The queue grows inside the loop, hence the index and the copy of the state rather than an
  // iterator or reference.
  for (std::size_t k = 0; k < order.size(); ++k) {
    const Offset s = order[k];
    outputs[s] = std::move(own[s]);
    outputs[s].insert(outputs[s].end(), outputs[failure[s]].begin(), outputs[failure[s]].end());
    for (std::size_t cls = 0; cls < classes_; ++cls) {
      Offset& to = Edge(s, cls);
      if (to != 0) {
        // With "she" and "he", the state for "sh" fails to "h", so its child on 'e' fails to the
        // state for "he", and "she" reports both patterns.
        failure[to] = Edge(failure[s], cls);
        order.push_back(to);
      } else {
        to = Edge(failure[s], cls);
      }
    }
  }
  return outputs;
}

template <class Offset>
void Automaton<Offset>::StoreTables(std::span<const std::u16string_view> patterns,
                                    const PatternLists& outputs) {
  // Renumbered: the states that report after those that do not, the root
  // staying first; then every transition is stored as its target's offset.
  const std::size_t states = outputs.size();
  // The first test keeps every table index within Offset: with 10 classes and 16 bits, 6553 states
  // pass and 6554 do not. The second keeps the rounding error of classesInverse_ from reaching the
  // quotient in ReportingIndex().
  if (states * classes_ - 1 > std::numeric_limits<Offset>::max() ||
      states * classes_ >= (std::uint64_t{1} << 32) / classes_)
    Refuse("too many states");
  classesInverse_ = ((std::uint64_t{1} << 32) + classes_ - 1) / classes_;
  std::vector<std::size_t> renumbered(states);
  std::size_t quiet = 0;
  // The root has no outputs, so it gets number 0 and its offset stays equal to kStart.
  for (std::size_t s = 0; s < states; ++s)
    if (outputs[s].empty()) renumbered[s] = quiet++;
  firstReporting_ = quiet * classes_;
  std::vector<Offset> offsets(states * classes_);
  outFirst_.assign(states - quiet + 1, 0);
  for (std::size_t s = 0, reporting = quiet; s < states; ++s) {
    if (!outputs[s].empty()) renumbered[s] = reporting++;
    for (std::size_t cls = 0; cls < classes_; ++cls)
      offsets[renumbered[s] * classes_ + cls] = Edge(s, cls);
  }
  // A separate pass, since a transition may lead to a reporting state that the loop above had not
  // numbered yet.
  for (Offset& to : offsets) to = static_cast<Offset>(renumbered[to] * classes_);
  next_.swap(offsets);
  for (std::size_t s = 0; s < states; ++s)
    if (!outputs[s].empty())
      outFirst_[renumbered[s] - quiet + 1] = static_cast<std::uint32_t>(outputs[s].size());
  // Counts, stored one place late, become starting positions: states with 2 and 1 outputs turn 0,
  // 2, 1 into 0, 2, 3.
  for (std::size_t r = 1; r < outFirst_.size(); ++r) outFirst_[r] += outFirst_[r - 1];
  out_.resize(outFirst_.back());
  packed_.assign((states - quiet) * kPackedOutputs, 0);
  outputs_.assign(states - quiet, 0);
  for (std::size_t s = 0; s < states; ++s)
    for (std::size_t k = 0; k < outputs[s].size(); ++k) {
      const std::uint16_t pattern = outputs[s][k];
      const auto length = static_cast<std::uint8_t>(patterns[pattern].size());
      const std::size_t reporting = renumbered[s] - quiet;
      out_[outFirst_[reporting] + k] = {pattern, length};
      outputs_[reporting] = static_cast<std::uint16_t>(outputs[s].size());
      mostOutputs_ = std::max(mostOutputs_, outputs[s].size());
      // The subtraction may wrap, and adding the end wraps it back: pattern 5 of length 3 ending
      // at 10 gives 5 + (7 << 16), index 5 beginning at 7.
      if (k < kPackedOutputs)
        packed_[reporting * kPackedOutputs + k] =
            pattern - (static_cast<std::uint32_t>(length) << 16);
    }
}

template <class Offset>
void Automaton<Offset>::ReportPacked(const Hit* hits, std::size_t count,
                                     PackedOccurrences& into) const {
  // Each hit writes kPackedOutputs words even if it has fewer outputs, so the room is counted by
  // the larger of that and the longest output list.
  std::uint32_t* const start = into.Room(count * std::max(kPackedOutputs, mostOutputs_));
  std::uint32_t* out = start;
  const std::uint32_t* const packed = packed_.data();
  const std::uint16_t* const outputs = outputs_.data();
  for (std::size_t h = 0; h < count; ++h) {
    const std::size_t reporting = ReportingIndex(hits[h].state);
    const std::uint32_t end = hits[h].end;
    // The first outputs all at once, whatever their number.
    const std::uint32_t* const first = packed + reporting * kPackedOutputs;
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first)),
                                   _mm_set1_epi32(static_cast<int>(end << 16))));
#else
    for (std::size_t o = 0; o < kPackedOutputs; ++o) out[o] = first[o] + (end << 16);
#endif
    const std::size_t n = outputs[reporting];
    for (std::size_t o = kPackedOutputs; o < n; ++o) {
      const Output& output = out_[outFirst_[reporting] + o];
      // Outputs beyond the packed ones are rare enough to be put together here, in the same
      // pattern | begin << 16 form.
      out[o] = output.pattern | (end - output.length) << 16;
    }
    // Advances by the real number of outputs, so the next hit overwrites surplus words, and those
    // after the last hit stay outside the size added below.
    out += n;
  }
  into.Add(static_cast<std::size_t>(out - start));
}

template <class Offset>
template <TextUnit Unit>
void Automaton<Offset>::ScanInPartsPacked(std::basic_string_view<Unit> text,
                                          std::array<PackedOccurrences, kParts>& parts) const {
  // An end of at most 65535 still fits the upper 16 bits of a word.
  if (text.size() > kMostPackedUnits) throw std::invalid_argument("Automaton: text too long to pack");
  ScanWith(text, [&](const Hit* hits, std::size_t count, std::size_t part) {
    ReportPacked(hits, count, parts[part]);
  });
}

template class Automaton<std::uint16_t>;
template class Automaton<std::uint32_t>;
// The member template is defined in this source file, so other files can link only to the widths
// instantiated here.
template void Automaton<std::uint16_t>::ScanInPartsPacked(
    std::u16string_view, std::array<PackedOccurrences, kParts>&) const;
template void Automaton<std::uint16_t>::ScanInPartsPacked(
    std::string_view, std::array<PackedOccurrences, kParts>&) const;
template void Automaton<std::uint32_t>::ScanInPartsPacked(
    std::u16string_view, std::array<PackedOccurrences, kParts>&) const;
template void Automaton<std::uint32_t>::ScanInPartsPacked(
    std::string_view, std::array<PackedOccurrences, kParts>&) const;

}  // namespace morvane

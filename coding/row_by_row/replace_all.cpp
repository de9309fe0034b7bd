#include "coding/row_by_row/replace_all.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace morvane {
namespace {

// The text as the last splice left it, without building it: the new text
// so far, then the old text from the first code unit not yet copied.
// Indexes wrap around modulo 2^N, so `shift` may stand for a negative one.
template <TextUnit Unit>
struct SplicedText {
  const Unit* out;
  std::size_t outSize;
  const Unit* old;
  std::size_t shift;  // old index = spliced index + shift

  Unit operator()(std::size_t i) const { return i < outSize ? out[i] : old[i + shift]; }
};

// The window ends that the scan visited since it last resumed.  A match of
// L code units spans at most L of them, which is all FirstAtOrPast needs.
class RecentEnds {
 public:
  explicit RecentEnds(std::size_t length) : ends_(std::bit_ceil(length)), mask_(ends_.size() - 1) {}

  void Push(std::size_t e) { ends_[count_++ & mask_] = e; }

  // The earliest remembered end at or past `begin`; the latest qualifies.
  std::size_t FirstAtOrPast(std::size_t begin) const {
    const std::size_t remembered = std::min(count_, ends_.size());
    std::size_t found = ends_[(count_ - 1) & mask_];
    for (std::size_t k = 2; k <= remembered; ++k) {
      const std::size_t e = ends_[(count_ - k) & mask_];
      if (e < begin) break;
      found = e;
    }
    return found;
  }

  void Forget() { count_ = 0; }

 private:
  std::vector<std::size_t> ends_;
  std::size_t mask_;
  std::size_t count_ = 0;
};

}  // namespace

template <TextUnit Unit>
std::size_t Replacer<Unit>::ReplaceAll(String& txt, std::u16string_view look,
                                 View replace) {
  return Run(txt, look, replace, {}, nullptr, nullptr);
}

template <TextUnit Unit>
std::size_t Replacer<Unit>::ReplaceAllOutside(String& txt, std::u16string_view look,
                                        View replace, std::vector<Stretch>& groups) {
  return Run(txt, look, replace, groups, &groups, nullptr);
}

template <TextUnit Unit>
std::size_t Replacer<Unit>::ReplaceAllInPiece(String& piece, std::u16string_view look,
                                        View replace,
                                        std::span<const Stretch> groups, PieceScan& scan) {
  scan.replacedAt.clear();
  return Run(piece, look, replace, groups, nullptr, &scan);
}

template <TextUnit Unit>
std::size_t Replacer<Unit>::Run(String& txt, std::u16string_view look,
                          View replace, std::span<const Stretch> guarded,
                          std::vector<Stretch>* newGroups, PieceScan* scan) {
  if (txt.empty() || look.empty()) return 0;
  search_.Prepare(look);
  const std::size_t length = look.size();

  const String& old = txt;
  String& out = scratch_;
  out.clear();
  std::size_t pos = 0;                   // the old text is copied up to here
  std::size_t nextGuard = 0;             // the first of `guarded` not yet copied
  std::vector<Stretch>& moved = moved_;  // the guards copied, in new coordinates
  moved.clear();
  std::size_t replaced = 0;

  // Copies the old text up to `end`, with the guards that lie in it.
  auto copyOldUpTo = [&](std::size_t end) {
    const std::size_t shift = pos - out.size();
    for (; nextGuard < guarded.size() && guarded[nextGuard].begin < end; ++nextGuard)
      moved.push_back({guarded[nextGuard].begin - shift, guarded[nextGuard].end - shift});
    out.append(old, pos, end - pos);
    pos = end;
  };

  RecentEnds recent(length);
  std::size_t e = scan != nullptr ? scan->end : length - 1;
  std::size_t lastVisited = e;
  bool visited = false;
  for (;;) {
    const std::size_t outSize = out.size();
    const std::size_t shift = pos - outSize;
    const std::size_t size = outSize + (old.size() - pos);
    auto admissible = [&](std::size_t end) {
      const std::size_t begin = end + 1 - length;
      if (begin < outSize) return false;
      const auto first = std::partition_point(
          guarded.begin() + static_cast<std::ptrdiff_t>(nextGuard), guarded.end(),
          [&](const Stretch& g) { return g.end <= begin + shift; });
      return first == guarded.end() || first->begin > end + shift;
    };
    const std::size_t found = search_.Scan(
        e, size, SplicedText<Unit>{out.data(), outSize, old.data(), shift},
        [&](std::size_t end) {
          recent.Push(end);
          lastVisited = end;
          visited = true;
        },
        admissible);
    if (found >= size) {
      // Where the scan went from its last window, which it did not take.
      if (scan != nullptr && !visited) scan->end = e;
      if (scan != nullptr && visited)
        scan->end =
            search_.StepFrom(lastVisited, SplicedText<Unit>{out.data(), outSize, old.data(), shift}).next;
      break;
    }

    const std::size_t begin = found + 1 - length;
    if (scan != nullptr) scan->replacedAt.push_back(begin + shift);
    copyOldUpTo(begin + shift);
    pos += length;
    if (newGroups != nullptr && !replace.empty())
      moved.push_back({out.size(), out.size() + replace.size()});
    out.append(replace);
    ++replaced;

    e = recent.FirstAtOrPast(begin);
    recent.Forget();
    visited = false;
  }
  if (replaced == 0) return 0;

  copyOldUpTo(old.size());
  txt.swap(out);
  if (newGroups != nullptr) newGroups->swap(moved);
  return replaced;
}

template class Replacer<char16_t>;
template class Replacer<char>;

}  // namespace morvane

// Where two versions of a line differ, as a reader would point them out.
//
// The round trip of the default passes gives most changed text back at
// the same length (a phrase matched regardless of case or look-alikes
// comes back as the dictionary writes it), but not all: what the text held
// that decompress reads as a code comes back as a phrase of another length.
// So the two lines are aligned by a real difference of their characters
// (the fewest characters taken out and put in), and each change is then
// widened to the whole words it touches, so that "MaN" against "man" is one
// place, not two.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace morvane::cli {

// The stretch [begin, end) of the first line that stands where the stretch
// [otherBegin, otherEnd) of the second stands.
struct ChangedStretch {
  std::size_t begin = 0, end = 0;
  std::size_t otherBegin = 0, otherEnd = 0;
  friend bool operator==(const ChangedStretch&, const ChangedStretch&) = default;
};

// The places where `line` and `other` differ, left to right, none touching
// the next.  Empty when the two are equal.
std::vector<ChangedStretch> DiffLine(std::u16string_view line, std::u16string_view other);

}  // namespace morvane::cli

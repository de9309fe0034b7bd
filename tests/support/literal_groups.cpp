#include "support/literal_groups.h"

#include <algorithm>

namespace morvane::oracle {
namespace {

bool IsHex(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The length of the group that starts at `i`, or 0.
std::size_t GroupLengthAt(std::u16string_view text, std::size_t i) {
  if (text[i] != u'[') return 0;
  std::size_t j = i + 1;
  for (;;) {
    if (j + 2 > text.size() || !IsHex(text[j]) || !IsHex(text[j + 1])) return 0;
    j += 2;
    if (j < text.size() && text[j] == u']') return j + 1 - i;
    if (j >= text.size() || text[j] != u' ') return 0;
    ++j;
  }
}

}  // namespace

bool OverlapsByteGroup(std::u16string_view text, std::size_t begin, std::size_t end) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t length = GroupLengthAt(text, i);
    if (length != 0 && i <= end && i + length > begin) return true;
  }
  return false;
}

std::vector<bool> InByteGroup(std::u16string_view text) {
  std::vector<bool> in(text.size());
  // A group holds no "[", so no two overlap and every start is tried.
  for (std::size_t i = 0; i < text.size(); ++i)
    std::fill_n(in.begin() + static_cast<std::ptrdiff_t>(i), GroupLengthAt(text, i), true);
  return in;
}

}  // namespace morvane::oracle

#include "coding/notation.h"

namespace morvane {
namespace {

// The end of the group that starts at `begin` (a "["), or 0 when none does.
// `stop` is set to where the attempt failed, so the caller can resume there.
std::size_t GroupEnd(std::u16string_view text, std::size_t begin, std::size_t& stop) {
  std::size_t i = begin + 1;
  for (;;) {
    if (ByteAt(text, i) < 0) break;
    i += 2;
    if (i < text.size() && text[i] == u']') return i + 1;
    if (i >= text.size() || text[i] != u' ') break;
    ++i;
  }
  stop = i;
  return 0;
}

}  // namespace

std::vector<Stretch> FindByteGroups(std::u16string_view text) {
  std::vector<Stretch> groups;
  std::size_t i = text.find(u'[');
  while (i != std::u16string_view::npos) {
    std::size_t stop = i + 1;
    if (const std::size_t end = GroupEnd(text, i, stop); end != 0) {
      groups.push_back({i, end});
      stop = end;
    }
    // What a failed attempt read holds no "[", so the next may start at `stop`.
    i = text.find(u'[', stop);
  }
  return groups;
}

std::size_t GameByteSize(std::u16string_view text) {
  std::size_t size = text.size();
  for (const Stretch& group : FindByteGroups(text))
    size -= (group.end - group.begin) - ByteCount(group);
  return size;
}

}  // namespace morvane

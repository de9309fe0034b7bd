#include "coding/lossless/fewest_search.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <queue>
#include <string>

#include "coding/dictionary.h"
#include "coding/lossless/parse_pieces.h"
#include "coding/one_scan/one_scan.h"
#include "coding/one_scan/pass_rows.h"
#include "coding/string_sink.h"

namespace morvane {
namespace {

// The bound on the search's work, which DESIGN.md states: the partial
// parses it may make, and the units it may hand to the decompress pass
// (each parse it tries is the whole head).
constexpr std::size_t kMostNodes = std::size_t{1} << 15;
constexpr std::size_t kMostCheckedUnits = std::size_t{1} << 18;
// A unit that the decompress pass may confuse with a code's counts as
// this many.
constexpr std::size_t kConfusableCost = 256;
// And the places where it follows every row's scans (kMeetingUnits each).
constexpr std::size_t kMostMeetings = 256;

constexpr std::size_t kCodeBytes = 2;
constexpr std::int16_t kPlain = -1;

// The rows by the first unit of their phrase, every phrase being ASCII.
// Built once for each table and kept with it.
struct RowsByFirstUnit final : Table::Derived {
  explicit RowsByFirstUnit(const Table& table) {
    for (std::size_t row = 0; row < table.size(); ++row)
      byUnit[table[row].phrase[0]].push_back(static_cast<std::uint16_t>(row));
  }
  std::array<std::vector<std::uint16_t>, 128> byUnit;
};

const std::array<std::vector<std::uint16_t>, 128>& RowsByFirstUnitOf(const Table& table) {
  return table
      .Derive<RowsByFirstUnit>(kLosslessFirstUnitsSlot,
                               [&] { return std::make_unique<RowsByFirstUnit>(table); })
      .byUnit;
}

template <TextUnit Unit>
std::basic_string<Unit> Decompressed(const Table& table, InString& search,
                                     std::basic_string_view<Unit> text) {
  BasicStringSink<Unit> out(text.size());
  std::size_t expanded = 0;
  DecompressInOneScan(table, {}, search, text, out, expanded);
  return out.Take();
}

// A partial parse: the head up to `end` parsed, its last piece `row` (or
// one plain unit, or a group) standing before `end`.
struct Node {
  std::uint32_t parent;
  std::uint32_t end;
  std::int16_t row;
  std::uint32_t bytes;
};

constexpr std::uint32_t kNoParent = std::numeric_limits<std::uint32_t>::max();

// The groups of `groups` from `from` on, as places of the text from there.
std::vector<Stretch> GroupsFrom(const std::vector<Stretch>& groups, std::size_t from) {
  std::vector<Stretch> after;
  for (const Stretch& group : groups)
    if (group.begin >= from) after.push_back({group.begin - from, group.end - from});
  return after;
}

// The bytes of the free parse of `str`.
template <TextUnit Unit>
std::size_t FreeBytes(const Table& table, std::basic_string_view<Unit> str,
                      const std::vector<Stretch>& groups) {
  return GameByteSize(
      std::basic_string_view<Unit>(WithCodes(table, str, ParseExactly(table, str, groups))));
}

// How far before a look-alike's end the rows' scans are followed, to see
// whether they have met.
constexpr std::size_t kMeetingUnits = 64;

// Whether, for every row, its scan over `str` (the head up to a look-alike's
// end) enters the end alike from wherever it entered at `from`, given
// `codes` (those that reach past `from`, in text order).
//
// In a parse that comes back, no row's scan takes a window it visits but
// its own codes, and past one it goes on as over the phrase (lookalikes_
// taken.h): so it reads the text with the codes of later rows only, and
// moves from each window end by the skip of the unit there, or by one.
// From `from` it first visits one of the next kCodeLength window ends
// (any, where the parse before differs); where those walks meet before the
// end, the parse before `from` does not change where the scan enters it.
template <TextUnit Unit>
bool ScansMeet(const Table& table, InString& search, std::basic_string_view<Unit> str,
               const std::vector<WrittenCode>& codes, std::size_t from) {
  // A code that reaches past `from` moves the walks' start to its own.
  const std::size_t start = codes.empty() ? from : std::min(from, codes.front().begin);
  if (start == 0) return true;  // one entry, the first window's end
  std::basic_string<Unit> read;
  std::vector<std::size_t> entries;
  for (std::size_t row = 0; row < table.size(); ++row) {
    // The text from `start` as the row reads it.
    read.clear();
    std::size_t copied = start;
    for (const WrittenCode& code : codes) {
      if (code.row <= row) continue;
      read.append(str.substr(copied, code.begin - copied));
      AppendAscii(read, table[code.row].code);
      copied = code.begin + table[code.row].phrase.size();
    }
    read.append(str.substr(copied));
    search.Prepare(table[row].code);
    entries.clear();
    for (std::size_t e = 0; e < kCodeLength && e < read.size(); ++e) entries.push_back(e);
    // The walk furthest behind moves; walks that land on one end merge.
    while (entries.size() > 1) {
      std::size_t& behind = *std::min_element(entries.begin(), entries.end());
      if (behind >= read.size()) return false;  // apart to the end
      const std::int32_t skip = search.Skip(read[behind]);
      behind += skip == 0 ? 1 : static_cast<std::size_t>(skip);
      std::sort(entries.begin(), entries.end());
      entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    }
  }
  return true;
}

}  // namespace

template <TextUnit Unit>
bool NoParseKeepsItsRowOff(const Table& table, InString& search, std::basic_string_view<Unit> head,
                           const std::vector<Stretch>& groups, const CodeLookalike& taken) {
  const Stretch& at = taken.stretch;
  // Where the last code of a later row that any parse may write before it
  // ends: past that its row reads the text as given.
  std::size_t last = 0;
  const auto& rowsByFirstUnit = RowsByFirstUnitOf(table);
  for (std::size_t begin = 0; begin < at.end && begin < head.size(); ++begin) {
    if (UnitValue(head[begin]) >= 128) continue;
    for (const std::uint16_t row : rowsByFirstUnit[UnitValue(head[begin])]) {
      if (row <= taken.row) continue;
      const std::u16string_view phrase = table[row].phrase;
      const std::size_t end = begin + phrase.size();
      if (end > at.end || !StartsWithAscii(head.substr(begin), phrase)) continue;
      if (std::any_of(groups.begin(), groups.end(),
                      [&](const Stretch& g) { return g.begin < end && begin < g.end; }))
        continue;
      if (end > at.begin) return false;  // inside it: not looked into here
      last = std::max(last, end);
    }
  }
  // In a parse that comes back, the row's scan moves from each window end
  // by the skip of the unit there, or by one, and enters the text past
  // `last` at one of the next kCodeLength window ends (a code there may
  // stand for a shorter phrase), or, without such a phrase, at the first
  // window's end: from every one it must land on the look-alike.
  search.Prepare(table[taken.row].code);
  const std::size_t target = at.end - 1;
  const std::size_t first = last == 0 ? kCodeLength - 1 : last;
  const std::size_t entries = last == 0 ? 1 : kCodeLength;
  for (std::size_t e = first; e < first + entries; ++e) {
    std::size_t end = e;
    while (end < target) {
      const std::int32_t skip = search.Skip(head[end]);
      end += skip == 0 ? 1 : static_cast<std::size_t>(skip);
    }
    if (end != target) return false;
  }
  return true;
}

template <TextUnit Unit>
FewestSearch SearchFewest(const Table& table, InString& search, std::basic_string_view<Unit> head,
                          const std::vector<Stretch>& groups,
                          const std::vector<CodeLookalike>& lookalikes,
                          std::optional<std::size_t> bytes) {
  FewestSearch result;
  if (lookalikes.empty()) {
    result.complete = true;  // the free parse comes back
    return result;
  }
  // Past the last look-alike no code changes what the decompress pass
  // gives back (it holds no "]", so no phrase or group straddles that
  // place), so the rest is parsed freely, and the search needs only the
  // place: what it finds does not depend on how far the head goes.  Each
  // parse tried is decompressed up to the first cut unit behind it.
  // Nothing has fewer bytes than the free parse.
  if (bytes && *bytes <= FreeBytes(table, head, groups)) {
    result.complete = true;
    return result;
  }
  const std::size_t last = lookalikes.back().stretch.end;
  // A head whose every parse tried would cost more than the bound is not
  // searched: the answer at hand is the best found.
  if (last > kMostCheckedUnits) return result;
  const std::size_t checkedEnd = BehindCutUnit(table, head, last);
  const std::basic_string_view<Unit> rest = head.substr(last);
  std::vector<WrittenCode> restCodes;
  for (WrittenCode code : ParseExactly(table, rest, GroupsFrom(groups, last))) {
    code.begin += last;
    if (code.begin >= checkedEnd) break;
    restCodes.push_back(code);
  }
  const std::size_t restBytes = FreeBytes(table, rest, GroupsFrom(groups, last));

  // What may start at each place before `last`: the group there, else the
  // exact phrases that overlap no group.
  const std::size_t n = last;
  std::vector<std::uint32_t> groupEnd(n, 0);
  std::vector<bool> inGroup(n, false);
  for (const Stretch& group : groups) {
    if (group.begin >= n) break;
    groupEnd[group.begin] = static_cast<std::uint32_t>(group.end);
    std::fill(inGroup.begin() + static_cast<std::ptrdiff_t>(group.begin),
              inGroup.begin() + static_cast<std::ptrdiff_t>(group.end), true);
  }
  std::vector<std::vector<std::uint16_t>> phrases(n);
  const auto& rowsByFirstUnit = RowsByFirstUnitOf(table);
  for (std::size_t i = 0; i < n; ++i) {
    if (groupEnd[i] != 0 || UnitValue(head[i]) >= 128) continue;
    for (const std::uint16_t row : rowsByFirstUnit[UnitValue(head[i])]) {
      const std::u16string_view phrase = table[row].phrase;
      if (i + phrase.size() > n || !StartsWithAscii(head.substr(i), phrase)) continue;
      if (std::find(inGroup.begin() + static_cast<std::ptrdiff_t>(i),
                    inGroup.begin() + static_cast<std::ptrdiff_t>(i + phrase.size()),
                    true) != inGroup.begin() + static_cast<std::ptrdiff_t>(i + phrase.size()))
        continue;
      phrases[i].push_back(row);
    }
  }
  // fewest[i]: the fewest bytes of head[i..] parsed freely, a lower bound
  // of every parse of it, and the bound the search orders its parses by.
  std::vector<std::uint32_t> fewest(n + 1, 0);
  fewest[n] = static_cast<std::uint32_t>(restBytes);
  for (std::size_t i = n; i-- > 0;) {
    if (groupEnd[i] != 0) {
      fewest[i] = static_cast<std::uint32_t>(ByteCount({i, groupEnd[i]})) + fewest[groupEnd[i]];
      continue;
    }
    fewest[i] = 1 + fewest[i + 1];
    for (const std::uint16_t row : phrases[i])
      fewest[i] =
          std::min<std::uint32_t>(fewest[i], kCodeBytes + fewest[i + table[row].phrase.size()]);
  }
  if (bytes && *bytes <= fewest[0]) {
    result.complete = true;  // nothing has fewer bytes
    return result;
  }

  // Best first: the partial parse with the fewest bytes so far plus the
  // fewest for the rest, the further one first among equals, so that
  // complete parses come in order of their bytes.
  std::vector<Node> nodes;
  nodes.reserve(1024);
  using Entry = std::pair<std::uint64_t, std::uint32_t>;  // key, node
  auto orderOf = [&](const Node& node) {
    const std::uint64_t bound = node.bytes + fewest[node.end];
    return bound << 32 | (std::uint32_t{0xFFFFFFFFu} - node.end);
  };
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  auto push = [&](std::uint32_t parent, std::size_t end, std::int16_t row, std::size_t added) {
    const std::uint32_t before = parent == kNoParent ? 0 : nodes[parent].bytes;
    nodes.push_back(
        {parent, static_cast<std::uint32_t>(end), row, before + static_cast<std::uint32_t>(added)});
    open.emplace(orderOf(nodes.back()), static_cast<std::uint32_t>(nodes.size() - 1));
  };
  push(kNoParent, 0, kPlain, 0);
  // What handing a start of the head to the decompress pass costs, in
  // units: a unit it may confuse with a code's costs it a look at the rows
  // around it (loose windows), so counts as many units.
  const PassRows& decompressRows = PassRows::Decompress(table);
  std::vector<std::size_t> cost(checkedEnd + 1, 0);
  for (std::size_t i = 0; i < checkedEnd; ++i)
    cost[i + 1] = cost[i] + (decompressRows.IsConfusable(head[i]) ? kConfusableCost : 1);
  std::size_t checked = 0;
  std::vector<WrittenCode> codes;
  const std::basic_string_view<Unit> checkedHead = head.substr(0, checkedEnd);
  // The codes of the parse that ends in nodes[at], in text order.
  auto CodesOf = [&](std::uint32_t at) {
    for (std::uint32_t k = at; k != kNoParent; k = nodes[k].parent)
      if (nodes[k].row >= 0)
        codes.push_back({nodes[k].end - table[static_cast<std::size_t>(nodes[k].row)].phrase.size(),
                         static_cast<std::size_t>(nodes[k].row)});
    std::reverse(codes.begin(), codes.end());
  };
  std::map<std::vector<std::size_t>, bool> seen;  // whether the scans meet
  std::vector<bool> endsLookalike(n + 1, false);
  for (const CodeLookalike& lookalike : lookalikes) endsLookalike[lookalike.stretch.end] = true;
  while (!open.empty()) {
    const std::uint32_t at = open.top().second;
    open.pop();
    const Node node = nodes[at];
    if (bytes && node.bytes + fewest[node.end] >= *bytes) {
      result.complete = true;  // the answer at hand is the fewest
      return result;
    }
    if (endsLookalike[node.end] && node.end < n) {
      // A parse whose decompress is the head gives back each start of it
      // that ends in a look-alike: so the parse so far must.
      codes.clear();
      CodesOf(at);
      const std::basic_string_view<Unit> before = head.substr(0, node.end);
      if (checked + cost[before.size()] > kMostCheckedUnits) return result;
      checked += cost[before.size()];
      if (Decompressed<Unit>(table, search, WithCodes(table, before, codes)) != before) continue;
      // Parses alike over the units before here whose rows' scans all
      // enter here alike have the same futures: the first, the fewest
      // bytes, stands for the others.
      std::vector<WrittenCode> recent;
      const std::size_t from = node.end - std::min<std::size_t>(node.end, kMeetingUnits);
      for (const WrittenCode& code : codes)
        if (code.begin + table[code.row].phrase.size() > from) recent.push_back(code);
      std::vector<std::size_t> key{node.end};
      for (const WrittenCode& code : recent) key.insert(key.end(), {code.begin, code.row});
      const auto [place, fresh] = seen.emplace(std::move(key), false);
      if (!fresh) {
        if (place->second) continue;
      } else {
        if (seen.size() > kMostMeetings) return result;
        place->second = ScansMeet(table, search, head.substr(0, node.end), recent, from);
      }
    }
    if (node.end == n) {
      codes.clear();
      CodesOf(at);
      codes.insert(codes.end(), restCodes.begin(), restCodes.end());
      if (checked + cost[checkedEnd] > kMostCheckedUnits) return result;
      checked += cost[checkedEnd];
      if (Decompressed<Unit>(table, search, WithCodes(table, checkedHead, codes)) == checkedHead) {
        codes.resize(codes.size() - restCodes.size());
        for (WrittenCode code : ParseExactly(table, rest, GroupsFrom(groups, last))) {
          code.begin += last;
          codes.push_back(code);
        }
        result.codes = std::move(codes);
        result.complete = true;
        return result;
      }
      continue;
    }
    if (nodes.size() + 1 + phrases[node.end].size() > kMostNodes) return result;
    const std::size_t i = node.end;
    if (groupEnd[i] != 0) {
      push(at, groupEnd[i], kPlain, ByteCount({i, groupEnd[i]}));
      continue;
    }
    push(at, i + 1, kPlain, 1);
    for (const std::uint16_t row : phrases[i])
      push(at, i + table[row].phrase.size(), static_cast<std::int16_t>(row), kCodeBytes);
  }
  result.complete = true;  // every parse was tried
  return result;
}

template FewestSearch SearchFewest<char16_t>(const Table&, InString&, std::u16string_view,
                                             const std::vector<Stretch>&,
                                             const std::vector<CodeLookalike>&,
                                             std::optional<std::size_t>);
template FewestSearch SearchFewest<char>(const Table&, InString&, std::string_view,
                                         const std::vector<Stretch>&,
                                         const std::vector<CodeLookalike>&,
                                         std::optional<std::size_t>);
template bool NoParseKeepsItsRowOff<char16_t>(const Table&, InString&, std::u16string_view,
                                              const std::vector<Stretch>&, const CodeLookalike&);
template bool NoParseKeepsItsRowOff<char>(const Table&, InString&, std::string_view,
                                          const std::vector<Stretch>&, const CodeLookalike&);

}  // namespace morvane

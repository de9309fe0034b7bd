// The replace-all against the loop its contract describes, on arbitrary
// look and replace strings over tiny confusable alphabets: search from
// position 1 after every splice, a new text each splice, no window over a
// guarded stretch nor beginning before the end of the last replacement.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "coding/row_by_row/replace_all.h"
#include "support/literal_passes.h"
#include "support/random_draws.h"

namespace morvane {
namespace {

using namespace std::string_view_literals;

// The one place that calls the replace-all's entries: the decompress
// pass's form without guards, the compress pass's with them.
std::size_t ReplaceAllUnderTest(InString& search, std::u16string& text, std::u16string_view look,
                                std::u16string_view replace, std::vector<Stretch>* guarded) {
  Replacer<char16_t> replacer(search);
  if (guarded == nullptr) return replacer.ReplaceAll(text, look, replace);
  return replacer.ReplaceAllOutside(text, look, replace, *guarded);
}

struct Replaced {
  std::u16string text;
  std::vector<Stretch> guarded;
  std::size_t count = 0;
};

Replaced ReplaceAllLiterally(std::u16string text, std::u16string_view look,
                             std::u16string_view replace, std::vector<Stretch> guarded,
                             bool guardInserted) {
  std::size_t count = 0;
  std::size_t lastEnd = 0;  // of the last replacement
  for (;;) {
    const std::int32_t found =
        oracle::LiteralFind(1, text, look, [&](std::size_t begin, std::size_t end) {
          if (begin < lastEnd) return true;
          return std::any_of(guarded.begin(), guarded.end(),
                             [&](const Stretch& g) { return g.begin <= end && begin < g.end; });
        });
    if (found <= 0) return {text, guarded, count};
    const std::size_t begin = static_cast<std::size_t>(found) - 1;
    std::u16string next = text.substr(0, begin);
    next += replace;
    next += text.substr(begin + look.size());
    text = next;
    for (Stretch& g : guarded) {
      if (g.begin >= begin) {
        g.begin = g.begin - look.size() + replace.size();
        g.end = g.end - look.size() + replace.size();
      }
    }
    if (guardInserted && !replace.empty()) {
      const Stretch inserted{begin, begin + replace.size()};
      guarded.insert(std::find_if(guarded.begin(), guarded.end(),
                                  [&](const Stretch& g) { return g.begin >= begin; }),
                     inserted);
    }
    lastEnd = begin + replace.size();
    ++count;
  }
}

// Units that the search takes for one another, by case, by the map or by
// the low byte; each case draws its alphabet from one of these.
constexpr std::u16string_view kFamilies[] = {
    u"aAbB"sv, u"@`aA\u0141"sv, u"[{]}x"sv, u" \0-\rb"sv, u"\u0160\u0161\u0152\u0153sS"sv,
};

std::u16string Draw(std::mt19937& random, std::u16string_view alphabet, int length) {
  std::u16string text;
  for (int i = 0; i < length; ++i) text += oracle::Pick(random, alphabet);
  return text;
}

// Up to three disjoint stretches of a text of `size` units, in order.
std::vector<Stretch> Guards(std::mt19937& random, std::size_t size) {
  std::vector<Stretch> guards;
  std::size_t at = 0;
  for (int i = oracle::Between(random, 0, 3); i > 0 && at < size; --i) {
    const std::size_t begin = at + static_cast<std::size_t>(oracle::Between(random, 0, 6));
    const std::size_t end = begin + static_cast<std::size_t>(oracle::Between(random, 1, 3));
    if (end > size) break;
    guards.push_back({begin, end});
    at = end;
  }
  return guards;
}

TEST(ReplaceAllDifferentialTest, MatchesTheLiteralLoopOnArbitraryStrings) {
  InString search;
  std::mt19937 random(9);
  for (int round = 0; round < 40000; ++round) {
    const std::u16string_view family = oracle::Pick(random, kFamilies);
    const std::u16string alphabet = Draw(random, family, oracle::Between(random, 2, 4));
    const std::u16string text = Draw(random, alphabet, oracle::Between(random, 0, 20));
    const std::u16string look = Draw(random, alphabet, oracle::Between(random, 1, 4));
    // Often the look itself inside the replacement, so that searching
    // from position 1 again would find it.
    std::u16string replace = Draw(random, alphabet, oracle::Between(random, 0, 2));
    if (oracle::Chance(random, 50))
      replace.insert(static_cast<std::size_t>(oracle::Between(random, 0, int(replace.size()))),
                     look);
    // The guarded form also guards what it inserts.
    const bool guarded = oracle::Chance(random, 50);
    const std::vector<Stretch> guards =
        guarded ? Guards(random, text.size()) : std::vector<Stretch>{};

    const Replaced expected = ReplaceAllLiterally(text, look, replace, guards, guarded);
    Replaced actual{text, guards, 0};
    actual.count = ReplaceAllUnderTest(search, actual.text, look, replace,
                                       guarded ? &actual.guarded : nullptr);
    if (actual.text != expected.text || actual.count != expected.count ||
        actual.guarded != expected.guarded) {
      FAIL() << "text " << testing::PrintToString(text) << ", look " << testing::PrintToString(look)
             << ", replace " << testing::PrintToString(replace) << (guarded ? ", guarded, " : ", ")
             << guards.size() << " guards:\n  gives " << testing::PrintToString(actual.text) << " ("
             << actual.count << " replaced), the literal loop "
             << testing::PrintToString(expected.text) << " (" << expected.count << ")";
    }
  }
}

}  // namespace
}  // namespace morvane

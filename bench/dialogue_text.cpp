/*
 * Builds pseudo-random dialogue from fixed tables of phrases. DialogueText seeds one generator and
 * passes it by reference down to Line, Pick and Confuse, so each draw moves the same sequence on:
 * adding, dropping or reordering a draw, or resizing a table, changes the text that follows.
 * Finished lines, some of them altered by Confuse, are joined with CR LF until the requested size
 * is reached.
 */
#include "dialogue_text.h"

#include <array>
#include <random>
#include <string_view>

namespace morvane::bench {
namespace {

using namespace std::string_view_literals;

constexpr std::array kOpenings = {
    u"Hey, "sv, u"Well, "sv, u"Oh, "sv, u"Listen, "sv, u"Thank you! "sv, u"Hmm... "sv,
    u"Excuse me, "sv, u"Look, "sv, u""sv, u""sv, u""sv, u"I see. "sv,
};
constexpr std::array kSubjects = {
    u"you"sv, u"I"sv, u"we"sv, u"they"sv, u"the old man"sv, u"your mother"sv,
    u"somebody"sv, u"the mayor"sv, u"that dog"sv, u"everyone in town"sv, u"he"sv, u"she"sv,
};
constexpr std::array kVerbs = {
    u"want to go"sv, u"don't know"sv, u"should come back"sv, u"can't find"sv,
    u"have to see"sv, u"would like to buy"sv, u"looks like"sv, u"is going to need"sv,
    u"already found"sv, u"never understood"sv, u"will give you"sv, u"didn't tell me about"sv,
};
constexpr std::array kObjects = {
    u"the store"sv, u"something strange"sv, u"the key to the house"sv, u"anything else"sv,
    u"the hotel"sv, u"a little money"sv, u"that place over there"sv, u"the bus"sv,
    u"your friend"sv, u"the meteorite"sv, u"a hamburger"sv, u"the road to the north"sv,
};
// An ending brings its own leading blank or punctuation, as Line puts nothing before it.
constexpr std::array kEndings = {
    u"."sv, u"?"sv, u"!"sv, u"..."sv, u", right?"sv, u" (I think)."sv, u", don't you?"sv,
    u", it's true."sv, u" today."sv, u" before it gets dark."sv,
};

template <std::size_t N>
std::u16string_view Pick(std::mt19937& random, const std::array<std::u16string_view, N>& from) {
  // The distribution's upper bound is inclusive, hence N - 1; an empty table would wrap it around.
  return from[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

std::u16string Line(std::mt19937& random) {
  std::u16string line = u"@";
  const int sentences = std::uniform_int_distribution<int>(1, 3)(random);
  for (int s = 0; s < sentences; ++s) {
    if (s > 0) line += u' ';
    line += Pick(random, kOpenings);
    line += Pick(random, kSubjects);
    line += u' ';
    line += Pick(random, kVerbs);
    line += u' ';
    line += Pick(random, kObjects);
    line += Pick(random, kEndings);
  }
  return line;
}

// One unit the loose comparison confuses, put in the line.
void Confuse(std::mt19937& random, std::u16string& line) {
  // Cases 1 and 2 leave the line as it is when it holds no apostrophe or "(", so fewer lines
  // change than are picked.
  switch (std::uniform_int_distribution<int>(0, 3)(random)) {
    case 0: line[0] = u'`'; return;
    case 1:
      if (const auto at = line.find(u'\''); at != std::u16string::npos) line[at] = u'\x07';
      return;
    case 2:
      if (const auto at = line.find(u'('); at != std::u16string::npos) line[at] = u'\x08';
      return;
    default:
      if (const auto at = line.find(u' '); at != std::u16string::npos) line.insert(at + 1, 1, u'{');
      return;
  }
}

}  // namespace

std::u16string DialogueText(std::size_t units, bool confusable, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::u16string text;
  text.reserve(units + 256);
  while (text.size() < units) {
    std::u16string line = Line(random);
    // Without confusable the second draw is skipped, so plain and confusable texts of one seed
    // drift apart after the first line.
    if (confusable && std::uniform_int_distribution<int>(0, 19)(random) == 0) Confuse(random, line);
    text += line;
    text += u"\r\n";
  }
  return text;
}

}  // namespace morvane::bench

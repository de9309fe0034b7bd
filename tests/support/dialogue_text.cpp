/*
 * Builds a text line by line until it is long enough, with every choice drawn from the caller's
 * generator. A line is made whole first, and only then may one unit of it be altered and the line
 * break added. The order and number of the draws decide the text, so adding, dropping or moving
 * one changes what a given seed produces.
 */
#include "support/dialogue_text.h"

#include <string_view>

#include "support/random_draws.h"

namespace morvane::oracle {
namespace {

using namespace std::string_view_literals;

constexpr std::u16string_view kWords[] = {
    u"you"sv,       u"the"sv,        u"to"sv,     u"I"sv,       u"a"sv,      u"and"sv,
    u"is"sv,        u"it"sv,         u"want"sv,   u"do"sv,      u"don't"sv,  u"can't"sv,
    u"have"sv,      u"that"sv,       u"this"sv,   u"with"sv,    u"for"sv,    u"of"sv,
    u"your"sv,      u"my"sv,         u"what"sv,   u"here"sv,    u"there"sv,  u"where"sv,
    u"something"sv, u"anything"sv,   u"going"sv,  u"should"sv,  u"would"sv,  u"like"sv,
    u"thank"sv,     u"man"sv,        u"looks"sv,  u"around"sv,  u"again"sv,  u"already"sv,
    u"heard"sv,     u"think"sv,      u"know"sv,   u"go"sv,      u"come"sv,   u"shop"sv,
    u"town"sv,      u"really"sv,     u"about"sv,  u"people"sv,  u"please"sv, u"money"sv,
    u"while"sv,     u"understand"sv, u"wonder"sv, u"someone"sv, u"are"sv,    u"from"sv,
    u"on"sv,        u"at"sv,         u"if"sv,     u"be"sv,      u"ca"sv,     u"de"sv};
constexpr std::u16string_view kNames[] = {u"Ness"sv, u"Paula"sv, u"Jeff"sv,
                                          u"Poo"sv,  u"Onett"sv, u"Fourside"sv};
// Bracketed groups of two-digit hex bytes, one of them with lower-case digits.
constexpr std::u16string_view kControls[] = {u"[03]"sv, u"[00]"sv, u"[1C 02 01]"sv, u"[10 0F]"sv,
                                             u"[1F 21 be]"sv};
constexpr std::u16string_view kEnds[] = {u"."sv, u"?"sv, u"!"sv, u"..."sv, u","sv};

// Raises only the first unit, or every unit with `all`. Just a to z change, by the 32 between the
// ASCII cases, so "don't" shouted becomes "DON'T" with its apostrophe kept.
std::u16string Capitalised(std::u16string_view word, bool all) {
  std::u16string out(word);
  for (std::size_t i = 0; i < out.size() && (all || i == 0); ++i)
    if (out[i] >= u'a' && out[i] <= u'z') out[i] -= 32;
  return out;
}

// The line starts with "@" and is never empty, which Confuse relies on when it writes to line[0].
std::u16string Line(std::mt19937& random) {
  std::u16string text = u"@";
  const int sentences = Between(random, 1, 3);
  for (int s = 0; s < sentences; ++s) {
    if (s > 0) text += u' ';
    const int words = Between(random, 2, 12);
    for (int w = 0; w < words; ++w) {
      if (w > 0) text += u' ';
      if (Chance(random, 5)) {
        text += Pick(random, kNames);
      } else {
        // Drawn for the first word too, which is then capitals throughout rather than only at its
        // start. Names skip this branch and keep their spelling.
        const bool shouted = Chance(random, 4);
        const std::u16string_view word = Pick(random, kWords);
        text += w == 0 || shouted ? Capitalised(word, shouted) : std::u16string(word);
      }
    }
    text += Pick(random, kEnds);
  }
  if (Chance(random, 30)) text += Pick(random, kControls);
  return text;
}

// One unit the loose comparison confuses, put in the line.
void Confuse(std::mt19937& random, std::u16string& line) {
  // Leaves the line as it is when the unit does not occur, so a line without an apostrophe stays
  // unconfused in case 1.
  const auto replaceFirst = [&line](char16_t what, char16_t by) {
    if (const auto at = line.find(what); at != std::u16string::npos) line[at] = by;
  };
  switch (Between(random, 0, 3)) {
    case 0:
      line[0] = u'`';
      return;
    case 1:
      replaceFirst(u'\'', u'\x07');
      return;
    case 2:
      replaceFirst(u' ', u'\x08');
      return;
    default:
      // The brace goes after the first blank, so "@You want" becomes "@You {want".
      if (const auto at = line.find(u' '); at != std::u16string::npos) line.insert(at + 1, 1, u'{');
      return;
  }
}

}  // namespace

std::u16string DialogueText(std::mt19937& random, std::size_t units, bool confusable) {
  std::u16string text;
  // The last line may run past `units`, and the extra room is there to spare a reallocation for
  // it.
  text.reserve(units + 256);
  while (text.size() < units) {
    std::u16string line = Line(random);
    // Without `confusable` the chance is not even drawn, so the flag changes the later draws as
    // well as the altered lines.
    if (confusable && Chance(random, 5)) Confuse(random, line);
    text += line;
    text += u"\r\n";
  }
  return text;
}

}  // namespace morvane::oracle

/*
 * Generates long random texts in which places to cut are rare or missing. DialogueLine rewrites
 * ready-made dialogue unit by unit; the other generators append drawn pieces until the text holds
 * at least `units` units, so they may overshoot by part of the last piece and return an empty text
 * for zero. AnyCode supplies codes of the built-in rows, and Bend damages some of them for
 * CodeSoup.
 */
#include "support/uncut_text.h"

#include <string_view>

#include "coding/dictionary.h"
#include "support/dialogue_text.h"
#include "support/random_draws.h"

namespace morvane::oracle {
namespace {

using namespace std::string_view_literals;

// The sv suffix keeps the literal's full length; a view made from a plain pointer would end at the
// U+0000 and lose the U+0141 after it.
constexpr std::u16string_view kConfusable = u"`\x07\x08\x0C\0\u0141"sv;

char16_t LowerHex(char16_t unit) {
  return unit >= u'A' && unit <= u'F' ? unit + 32 : unit;
}

// A dictionary code with its hexadecimal letters in either case.
std::u16string AnyCode(std::mt19937& random) {
  std::u16string code(Pick(random, kDictionary).code);
  for (char16_t& unit : code)
    if (Chance(random, 30)) unit = LowerHex(unit);
  return code;
}

// One unit of a code swapped for one that the loose comparison takes for
// it: "{" for "[", U+0000 for the blank, U+0141 for "A", U+0010 to U+0019
// for a digit.
void Bend(std::mt19937& random, std::u16string& code) {
  switch (Between(random, 0, 3)) {
    case 0:
      code[0] = u'{';
      return;
    case 1:
      code[3] = u'\0';
      return;
    case 2:
      // A code without an upper-case "A" stays as it is, also when AnyCode has just lowered its
      // only one.
      for (char16_t& unit : code)
        if (unit == u'A') unit = u'\u0141';
      return;
    default:
      // Taking 0x20 from "7" (U+0037) gives U+0017. Each digit is drawn for separately, so a code
      // may keep some or all of its digits.
      for (char16_t& unit : code)
        if (unit >= u'0' && unit <= u'9' && Chance(random, 50)) unit -= 0x20;
      return;
  }
}

}  // namespace

std::u16string DialogueLine(std::mt19937& random, std::size_t units, std::size_t confusableEvery) {
  const std::u16string dialogue = DialogueText(random, units);
  std::u16string line;
  line.reserve(dialogue.size());
  for (const char16_t unit : dialogue) {
    // Dropping CR and turning LF into a blank makes one blank of a CR LF, so the words around it
    // stay apart.
    if (unit == u'\r') continue;
    line += unit == u'\n' ? u' ' : unit == u'?' ? u'!' : unit;
    // Zero is tested first because a distribution from 1 to 0 is invalid. With 50, each kept unit
    // has a chance of 1 in 50.
    if (confusableEvery != 0 &&
        std::uniform_int_distribution<std::size_t>(1, confusableEvery)(random) == 1)
      line.back() = Pick(random, kConfusable);
  }
  return line;
}

std::u16string CodeSoup(std::mt19937& random, std::size_t units, int bentPercent) {
  constexpr std::u16string_view kControls[] = {u"[03]"sv, u"[1C 02 01]"sv, u"[1f 21 be]"sv,
                                               u"  "sv};
  std::u16string soup;
  while (soup.size() < units) {
    if (Chance(random, 15)) {
      soup += Pick(random, kControls);
      continue;
    }
    // "[17 77]" inside "[17", "]" becomes "[17 ca]" once expanded.
    const bool nested = Chance(random, 10);
    std::u16string code = nested ? std::u16string(u"[17 77]") : AnyCode(random);
    // Bending comes before the wrapping below, so in a nested piece only the inner code changes:
    // "[17{17 77]]".
    if (Chance(random, bentPercent)) Bend(random, code);
    soup += nested ? u"[17" + code + u"]" : code;
  }
  return soup;
}

std::u16string StraddledLine(std::mt19937& random, std::size_t units) {
  constexpr std::u16string_view kPhrases[] = {u"thank you "sv, u"going to "sv, u"and the "sv,
                                              u"what the "sv, u"you "sv};
  std::u16string line;
  while (line.size() < units) {
    std::u16string phrase(Pick(random, kPhrases));
    // The phrases hold just lower-case letters and blanks, so taking 32 from each other unit is
    // enough for upper case: "you " becomes "YOU ".
    if (Chance(random, 30))
      for (char16_t& unit : phrase) unit = unit == u' ' ? unit : unit - 32;
    line += phrase;
  }
  return line;
}

std::u16string FeedingCodes(std::mt19937& random, std::size_t units) {
  std::u16string codes;
  while (codes.size() < units) {
    codes += Chance(random, 20) ? u"[17[17 77]]" : u"[17 77]";
    codes += AnyCode(random);
  }
  return codes;
}

std::u16string LookAlikesInDigits(std::mt19937& random, std::size_t units) {
  std::u16string text;
  while (text.size() < units) {
    // A round adds 15 to 1207 units: 8 to 1200 zeros and the seven of the look-alike.
    text.append(static_cast<std::size_t>(Between(random, 8, 1200)), u'0');
    text += u"{15 1E]";
  }
  return text;
}

std::u16string LongRuns(std::mt19937& random, std::size_t units) {
  // Each entry carries its own length, so the one holding U+0000 is one unit long, not empty.
  constexpr std::u16string_view kBefore[] = {
      u"x"sv,   u"@Do you want to"sv, u"you."sv, u"\0"sv, u"[1C"sv,  u"to"sv,
      u"do."sv, u"man"sv,             u" ."sv,   u". "sv,  u"`Do"sv, u"be"sv};
  constexpr char16_t kRunUnits[] = {u' ', u'.'};
  // The floor of 200 keeps the range from 80 to `longest` in order for small texts: 500 units
  // would otherwise give 50. From 2000 units on, the tenth takes over.
  const auto longest = static_cast<int>(std::max<std::size_t>(units / 10, 200));
  std::u16string text;
  while (text.size() < units) {
    text += Pick(random, kBefore);
    // Runs short enough to stay whole, and long ones, which are cut.
    const int run = Chance(random, 50) ? Between(random, 1, 80) : Between(random, 80, longest);
    text.append(static_cast<std::size_t>(run), Pick(random, kRunUnits));
  }
  return text;
}

}  // namespace morvane::oracle

/*
 * Builds random UTF-16 test texts piece by piece from a table's phrases and codes, damaging many
 * of them on the way. TrickyText mixes mangled rows with byte groups, blanks and line breaks,
 * while LookalikeText takes its phrases undamaged, whole or in part, and alters each code it
 * appends. Both draw only from the generator passed in, so its state, the piece count and the
 * table decide the text. BendCode picks its change by number and draws nothing.
 */
#include "support/tricky_text.h"

#include <array>
#include <string_view>

#include "coding/dictionary.h"
#include "support/random_draws.h"

namespace morvane::oracle {
namespace {

using namespace std::string_view_literals;

// Units the loose comparison takes for a phrase's or a code's characters
// (U+0000 for a blank, "`" for "@", "{" for "[", U+0141 for "A", ...), or
// that the search maps in unusual ways.
constexpr std::u16string_view kConfusable =
    u"\0\x01\x07\x08\x0C\x0E`{}\x10\x15\x17\x1E-*\u0141\u0161\u0160"
    u"\u20AC\u0080\u00E9\u00C9\u2122\u2192"sv;
constexpr std::u16string_view kHex = u"0123456789ABCDEFabcdef";

// Only ASCII letters change; digits, blanks and brackets come back as they were, so any unit of a
// code can be passed in.
char16_t FlipCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 32;
  if (c >= u'A' && c <= u'Z') return c + 32;
  return c;
}

// A piece of a row's string, with its letters' case shuffled and now and
// then one unit swapped for a confusable one or cut short.
std::u16string Mangled(std::mt19937& random, std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if (Chance(random, 30)) c = FlipCase(c);
  // The index range ends at size() - 1, so `s` must hold at least one unit. The swap comes before
  // the cut, which may drop the swapped unit again.
  if (Chance(random, 15))
    out[std::uniform_int_distribution<std::size_t>(0, out.size() - 1)(random)] =
        Pick(random, kConfusable);
  if (Chance(random, 10)) out.pop_back();
  return out;
}

std::u16string ByteGroup(std::mt19937& random) {
  std::u16string out = u"[";
  // Each byte after the first adds three units: two bytes give seven, as in "[1C 0a]".
  const int bytes = Between(random, 1, 4);
  for (int b = 0; b < bytes; ++b) {
    if (b > 0) out += u' ';
    out += Pick(random, kHex);
    out += Pick(random, kHex);
  }
  out += u']';
  return out;
}

}  // namespace

std::u16string TrickyText(std::mt19937& random, int pieces, const Table& table) {
  std::u16string text;
  // Both bounds are inclusive, hence the - 1; the table must have at least one row.
  std::uniform_int_distribution<std::size_t> row(0, table.size() - 1);
  for (int i = 0; i < pieces; ++i) {
    // Repeated labels weight the draw: phrases take three numbers, codes two, and each other kind
    // one.
    switch (Between(random, 0, 9)) {
      case 0:
      case 1:
      case 2:
        text += Mangled(random, table[row(random)].phrase);
        break;
      case 3:
      case 4:
        text += Mangled(random, table[row(random)].code);
        break;
      case 5:
        text += ByteGroup(random);
        break;
      case 6:
        text += Pick(random, kConfusable);
        break;
      case 7:
        text.append(std::uniform_int_distribution<std::size_t>(1, 16)(random), u' ');
        break;
      case 8:
        text += u"\r\n";
        break;
      default:
        text += Pick(random, u"abcdefhilmnorstuBDE ,.!'(@[] 1567"sv);
        break;
    }
  }
  return text;
}

std::u16string LookalikeText(std::mt19937& random, int pieces, const Table& table) {
  std::u16string text;
  for (int k = 0; k < pieces; ++k) {
    const std::u16string_view phrase = Pick(random, table.rows()).phrase;
    switch (Between(random, 0, 5)) {
      case 0:
        text += phrase;
        break;
      case 1: {
        const auto from = static_cast<std::size_t>(Between(random, 0, int(phrase.size()) - 1));
        // substr stops at the phrase's end, so a start at 4 in a phrase of 6 yields at most 2
        // units, whatever length is drawn.
        text += phrase.substr(from, static_cast<std::size_t>(Between(random, 1, 6)));
        break;
      }
      case 2:
        text.append(static_cast<std::size_t>(Between(random, 1, 6)), u' ');
        break;
      case 3:
        text.append(static_cast<std::size_t>(Between(random, 1, 8)), u'x');
        break;
      default: {
        std::u16string code(Pick(random, table.rows()).code);
        // In "[15 1E]" index 0 is the bracket, 3 the blank and 5 the last digit, so case 1 gives
        // "{15 1e]". Where that digit is no letter, only the bracket changes.
        switch (Between(random, 0, 4)) {
          case 0: code[0] = u'{'; break;
          case 1: code[5] = FlipCase(code[5]); code[0] = u'{'; break;
          case 2: code[3] = u'\0'; break;
          case 3: code.pop_back(); break;
          default: code[0] = u'{'; code[3] = u'\0'; break;
        }
        text += code;
        break;
      }
    }
  }
  return text;
}

// Works in place on fixed positions, so `code` must be a whole code such as "[15 1E]". Its length
// may change: bend 3 gives "{[15 1E]", one unit longer, and the last bend gives "[15 1E", one
// shorter.
void BendCode(std::u16string& code, unsigned bend) {
  switch (bend) {
    case 0:
      code[0] = u'{';
      break;
    case 1:
      code[3] = u'\0';
      break;
    case 2:
      for (char16_t& unit : code)
        if (unit >= u'A' && unit <= u'F') unit += u'a' - u'A';
      break;
    case 3:
      code = u'{' + code;
      break;
    default:
      code.pop_back();
      break;
  }
}

}  // namespace morvane::oracle

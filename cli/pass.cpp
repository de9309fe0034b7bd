/*
 * Runs one of three passes over a whole UTF-16 text and returns the new text, handing back the
 * number of codes through `codes`. Decompression and plain compression go straight to the coding
 * functions; the lossless pass is wrapped in two checks, one before and one after it, that throw
 * RefusedText with a line and column.
 */
#include "cli/pass.h"

#include <cstdio>
#include <optional>

#include "cli/file_text.h"
#include "coding/passes.h"
#include "search/InString.h"
#include "text/text_position.h"
#include "text/utf8.h"

namespace morvane::cli {
namespace {

// The stretch as the message quotes it: control characters by number.
std::string Quoted(std::u16string_view stretch) {
  std::string out = "\"";
  for (char16_t unit : stretch) {
    if (unit < 0x20 || (unit >= 0x7F && unit < 0xA0)) {
      char name[16];
      // A line feed comes out as <U+000A>; a unit has at most four hex digits, so `name` has room
      // to spare.
      std::snprintf(name, sizeof name, "<U+%04X>", static_cast<unsigned>(unit));
      out += name;
    } else {
      text::AppendUtf8(std::u16string_view(&unit, 1), out);
    }
  }
  return out + "\"";
}

std::u16string RunLossless(InString& search, std::u16string_view text, std::size_t& codes,
                           std::size_t maxUnits) {
  // Checked before the pass does any work. With a limit of 10, a text of 10 units is taken and one
  // of 11 is refused at index 10, the first unit too many.
  if (text.size() > maxUnits)
    throw RefusedText(text::LineColumnInUtf16(text, maxUnits),
                      "the text is too long for --lossless, which takes at most " +
                          std::to_string(maxUnits) + " characters (a line break counting two)");
  LosslessCompression result = CompressLossless(search, text);
  // The offsets index the input, `end` exclusive: 4 and 7 quote units 4 to 6.
  if (const std::optional<Stretch> code = result.expandableCode)
    throw RefusedText(text::LineColumnInUtf16(text, code->begin),
                      Quoted(text.substr(code->begin, code->end - code->begin)) +
                          " reads as a code when decompressed, so the text "
                          "has no lossless form");
  // Set only past both checks, so a refusal leaves the caller's count as it was.
  codes = result.replaced;
  return std::move(result.text);
}

}  // namespace

std::u16string RunPass(Pass pass, std::u16string_view text, std::size_t& codes,
                       std::size_t losslessMaxUnits) {
  InString search;
  if (pass == Pass::Decompress) return decmp(search, text, &codes);
  if (pass == Pass::LosslessCompress) return RunLossless(search, text, codes, losslessMaxUnits);
  // Every other Pass value ends up here.
  return cmp(search, text, &codes);
}

}  // namespace morvane::cli

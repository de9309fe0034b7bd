/*
 * Builds the quoted text unit by unit, with control characters swapped for their numbers.
 */
#include "cli/script_text/quoted.h"

#include <cstdio>

#include "text/utf8.h"

namespace morvane::cli {

std::string Quoted(std::u16string_view stretch) {
  std::string out = "\"";
  for (char16_t unit : stretch) {
    if (unit < 0x20 || (unit >= 0x7F && unit < 0xA0)) {
      // Four hex digits at most, so nine bytes with the terminator.
      char name[16];
      std::snprintf(name, sizeof name, "<U+%04X>", static_cast<unsigned>(unit));
      out += name;
    } else {
      text::AppendUtf8(std::u16string_view(&unit, 1), out);
    }
  }
  return out + "\"";
}

}  // namespace morvane::cli

#include "cli/stats.h"

#include "coding/notation.h"

namespace morvane::cli {

TextFigures Measure(std::u16string_view text, const text::LineEndings& endings) {
  const std::size_t shorter = endings.singleUnitBreaks();
  return {text.size() - shorter, GameByteSize(text) - shorter};
}

std::string FormatStats(Pass pass, const TextFigures& in, const TextFigures& out,
                        std::size_t codes) {
  const char* codesName = pass == Pass::Decompress ? "codes expanded: " : "codes written:  ";
  return "characters in:  " + std::to_string(in.characters) + "\n" +
         "characters out: " + std::to_string(out.characters) + "\n" + codesName +
         std::to_string(codes) + "\n" + "game bytes in:  " + std::to_string(in.gameBytes) + "\n" +
         "game bytes out: " + std::to_string(out.gameBytes) + "\n";
}

}  // namespace morvane::cli

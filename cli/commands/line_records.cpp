#include "cli/commands/line_records.h"

#include <algorithm>
#include <stdexcept>

#include "cli/commands/pass_text.h"
#include "cli/script_text/text_lines.h"
#include "coding/passes.h"

namespace morvane::cli {
namespace {

// Every code written or expanded adds or takes away one opening bracket:
// a code opens with "[", the decompress pass also takes its look-alike
// "{", no phrase holds either, and nothing else in a code can be one.
std::size_t OpeningBrackets(std::u16string_view line) {
  return static_cast<std::size_t>(std::count_if(
      line.begin(), line.end(), [](char16_t unit) { return unit == u'[' || unit == u'{'; }));
}

std::size_t CodesBetween(std::u16string_view in, std::u16string_view out) {
  const std::size_t before = OpeningBrackets(in), after = OpeningBrackets(out);
  return before > after ? before - after : after - before;
}

// The game bytes of `line` compressed by --lossless, or nothing where no
// lossless form of it was found.
std::optional<std::size_t> LosslessGameBytes(const EngineSettings& settings, InString& search,
                                             std::u16string_view line) {
  if (line.size() > kLosslessMaxUnits) return std::nullopt;
  const PassResult compressed = RunPass(Pass::LosslessCompress, settings, search, line);
  if (compressed.expandableCode) return std::nullopt;
  return GameByteSize(compressed.text);
}

void NextLine(LineCursor& cursor, std::u16string_view& line) {
  if (!cursor.Next(line)) throw std::logic_error("a pass changed the number of lines");
}

}  // namespace

void MeasureLines(Pass pass, const FileText& input, std::u16string_view result,
                  const EngineSettings& settings,
                  const std::function<void(const LineRecord&)>& record) {
  const bool compressing = pass != Pass::Decompress;
  InString search;
  // What the default compress and decompress give back, and --lossless's
  // text where the whole text has one; else --lossless goes line by line.
  std::u16string compressed, roundTrip, lossless;
  bool losslessWhole = false;
  if (compressing) {
    if (pass == Pass::LosslessCompress)
      compressed = RunPass(Pass::Compress, settings, search, input.text).text;
    roundTrip =
        RunPass(Pass::Decompress, settings, search, pass == Pass::Compress ? result : compressed)
            .text;
    std::u16string().swap(compressed);
    if (pass == Pass::LosslessCompress) {
      lossless = result;
      losslessWhole = true;
    } else if (input.text.size() <= kLosslessMaxUnits) {
      PassResult whole = RunPass(Pass::LosslessCompress, settings, search, input.text);
      losslessWhole = !whole.expandableCode;
      lossless = std::move(whole.text);
    }
  }

  const std::vector<std::uint8_t> breaks = BreakLengths(input.text, input.format.lineEndings);
  LineCursor ins(input.text), outs(result), backs(roundTrip), losslesses(lossless);
  LineRecord line;
  for (std::u16string_view in; ins.Next(in);) {
    const std::size_t breakLength = line.line < breaks.size() ? breaks[line.line] : 0;
    ++line.line;
    std::u16string_view out;
    NextLine(outs, out);
    line.figures.in = {in.size() + breakLength, GameByteSize(in) + breakLength};
    line.figures.out = {out.size() + breakLength, GameByteSize(out) + breakLength};
    line.figures.codes = CodesBetween(in, out);
    line.breakLength = breakLength;
    line.textIn = in;
    line.textOut = out;
    if (compressing) {
      std::u16string_view back;
      NextLine(backs, back);
      line.roundTripChanges = back != in;
      if (losslessWhole) {
        std::u16string_view packed;
        NextLine(losslesses, packed);
        line.losslessGameBytes = GameByteSize(packed) + breakLength;
      } else {
        const std::optional<std::size_t> bytes = LosslessGameBytes(settings, search, in);
        line.losslessGameBytes = bytes ? std::optional(*bytes + breakLength) : std::nullopt;
      }
    }
    record(line);
    line.offsetIn += line.figures.in.gameBytes;
    line.offsetOut += line.figures.out.gameBytes;
  }
}

}  // namespace morvane::cli

#include "cli/commands/pass_text.h"

#include <optional>

#include "cli/script_text/file_text.h"
#include "cli/script_text/quoted.h"
#include "coding/passes.h"
#include "text/text_position.h"
#include "text/windows1252.h"

namespace morvane::cli {
namespace {

text::LineColumn PlaceIn(std::u16string_view text, std::size_t at) {
  return text::LineColumnInUtf16(text, at);
}
text::LineColumn PlaceIn(std::string_view text, std::size_t at) {
  return text::LineColumnInBytes(text, at);
}

std::string QuotedStretch(std::u16string_view stretch) {
  return Quoted(stretch);
}
std::string QuotedStretch(std::string_view stretch) {
  std::u16string wide;
  for (const char byte : stretch) wide += text::Windows1252ToUnit(static_cast<unsigned char>(byte));
  return Quoted(wide);
}

template <class Unit>
void CheckLosslessLength(std::basic_string_view<Unit> text, std::size_t maxUnits) {
  if (text.size() > maxUnits)
    throw RefusedText(PlaceIn(text, maxUnits),
                      "the text is too long for --lossless, which takes at most " +
                          std::to_string(maxUnits) + " characters (a line break counting two)");
}

template <class Unit>
void ThrowIfRefused(std::basic_string_view<Unit> text, const PassSummary& summary) {
  if (const std::optional<Stretch>& code = summary.expandableCode)
    throw RefusedText(PlaceIn(text, code->begin),
                      QuotedStretch(text.substr(code->begin, code->end - code->begin)) +
                          " reads as a code when decompressed, and no lossless "
                          "form of the text was found" +
                          (summary.fewestKnown ? "" : " within the search's bound"));
}

template <class Unit>
std::basic_string<Unit> PassWhole(Pass pass, std::basic_string_view<Unit> text,
                                  std::size_t& codes, const EngineSettings& settings,
                                  std::size_t losslessMaxUnits, bool* fewestKnown) {
  if (pass == Pass::LosslessCompress) CheckLosslessLength(text, losslessMaxUnits);
  InString search;
  BasicPassResult<Unit> result = RunPass(pass, settings, search, text);
  ThrowIfRefused(text, result);
  codes = result.codes;
  if (fewestKnown != nullptr) *fewestKnown = result.fewestKnown;
  return std::move(result.text);
}

template <class Unit>
void PassInto(Pass pass, std::basic_string_view<Unit> text, std::size_t& codes,
              BasicResultSink<Unit>& out, const EngineSettings& settings,
              std::size_t losslessMaxUnits, bool* fewestKnown) {
  if (pass == Pass::LosslessCompress) CheckLosslessLength(text, losslessMaxUnits);
  InString search;
  const PassSummary summary = RunPass(pass, settings, search, text, out);
  ThrowIfRefused(text, summary);
  codes = summary.codes;
  if (fewestKnown != nullptr) *fewestKnown = summary.fewestKnown;
}

}  // namespace

std::u16string PassText(Pass pass, std::u16string_view text, std::size_t& codes,
                        const EngineSettings& settings, std::size_t losslessMaxUnits,
                        bool* fewestKnown) {
  return PassWhole(pass, text, codes, settings, losslessMaxUnits, fewestKnown);
}

void PassText(Pass pass, std::u16string_view text, std::size_t& codes, ResultSink& out,
              const EngineSettings& settings, std::size_t losslessMaxUnits,
              bool* fewestKnown) {
  PassInto(pass, text, codes, out, settings, losslessMaxUnits, fewestKnown);
}

std::string PassText(Pass pass, std::string_view text, std::size_t& codes,
                     const EngineSettings& settings, std::size_t losslessMaxUnits,
                     bool* fewestKnown) {
  return PassWhole(pass, text, codes, settings, losslessMaxUnits, fewestKnown);
}

void PassText(Pass pass, std::string_view text, std::size_t& codes, ByteResultSink& out,
              const EngineSettings& settings, std::size_t losslessMaxUnits,
              bool* fewestKnown) {
  PassInto(pass, text, codes, out, settings, losslessMaxUnits, fewestKnown);
}

}  // namespace morvane::cli

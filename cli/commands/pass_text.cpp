#include "cli/commands/pass_text.h"

#include <optional>

#include "cli/script_text/file_text.h"
#include "cli/script_text/quoted.h"
#include "coding/passes.h"
#include "text/text_position.h"

namespace morvane::cli {
namespace {

void CheckLosslessLength(std::u16string_view text, std::size_t maxUnits) {
  if (text.size() > maxUnits)
    throw RefusedText(text::LineColumnInUtf16(text, maxUnits),
                      "the text is too long for --lossless, which takes at most " +
                          std::to_string(maxUnits) + " characters (a line break counting two)");
}

void ThrowIfRefused(std::u16string_view text, const PassSummary& summary) {
  if (const std::optional<Stretch>& code = summary.expandableCode)
    throw RefusedText(text::LineColumnInUtf16(text, code->begin),
                      Quoted(text.substr(code->begin, code->end - code->begin)) +
                          " reads as a code when decompressed, and no lossless "
                          "form of the text was found" +
                          (summary.fewestKnown ? "" : " within the search's bound"));
}

}  // namespace

std::u16string PassText(Pass pass, std::u16string_view text, std::size_t& codes,
                        const EngineSettings& settings, std::size_t losslessMaxUnits,
                        bool* fewestKnown) {
  if (pass == Pass::LosslessCompress) CheckLosslessLength(text, losslessMaxUnits);
  InString search;
  PassResult result = RunPass(pass, settings, search, text);
  ThrowIfRefused(text, result);
  codes = result.codes;
  if (fewestKnown != nullptr) *fewestKnown = result.fewestKnown;
  return std::move(result.text);
}

void PassText(Pass pass, std::u16string_view text, std::size_t& codes, ResultSink& out,
              const EngineSettings& settings, std::size_t losslessMaxUnits,
              bool* fewestKnown) {
  if (pass == Pass::LosslessCompress) CheckLosslessLength(text, losslessMaxUnits);
  InString search;
  const PassSummary summary = RunPass(pass, settings, search, text, out);
  ThrowIfRefused(text, summary);
  codes = summary.codes;
  if (fewestKnown != nullptr) *fewestKnown = summary.fewestKnown;
}

}  // namespace morvane::cli

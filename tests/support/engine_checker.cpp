#include "support/engine_checker.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "coding/dictionary.h"
#include "coding/notation.h"
#include "support/exact_parses.h"
#include "support/exhaustive_lossless.h"
#include "support/literal_passes.h"

namespace morvane::oracle {
namespace {

// Inputs longer than this are shown only in part.
constexpr std::size_t kShownInputUnits = 400;
// Units shown on either side of the first difference.
constexpr std::size_t kContextUnits = 20;
// Every code is this long.
constexpr std::size_t kCodeUnits = 7;

// Printable ASCII as it is, every other unit escaped.
std::string Shown(std::u16string_view text) {
  std::string out;
  for (char16_t unit : text) {
    // The backslash is escaped as well, so an escape in the output cannot be confused with the
    // same characters in the text.
    if (unit >= 0x20 && unit < 0x7F && unit != u'\\') {
      out += static_cast<char>(unit);
    } else {
      // Room for the backslash, the "u", four digits and the closing null, 7 in all; a char16_t
      // never needs more than four hex digits.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(unit));
      out += escaped;
    }
  }
  return out;
}

// Up to 40 units around `at`: for 100 those from 80 to 119, for 5 those from 0 to 39. The start is
// held to the text's size because substr throws when it begins past the end.
std::u16string_view Around(std::u16string_view text, std::size_t at) {
  const std::size_t begin = at < kContextUnits ? 0 : at - kContextUnits;
  return text.substr(std::min(begin, text.size()), 2 * kContextUnits);
}

// One pass of the reference on one input: what every engine must match.
struct ReferenceRun {
  // Only a view, so it must name text that outlives the run, as the string literals passed here
  // do.
  std::string_view pass;
  bool compress = false;
  std::u16string input;
  std::u16string expected;
  std::size_t expectedCount = 0;
};

ReferenceRun RunReference(const Engine& reference, const Table& table, std::string_view pass,
                          bool compress, std::u16string input) {
  ReferenceRun run;
  run.pass = pass;
  run.compress = compress;
  run.input = std::move(input);
  run.expected = (compress ? reference.compressWith : reference.decompressWith)(
      table, run.input, &run.expectedCount);
  return run;
}

// The first code unit of the leftmost window that the literal search
// finds for any row's code in `text` as given, or text.size().
std::size_t LeftmostCodeWindow(std::u16string_view text, const Table& table) {
  std::size_t leftmost = text.size();
  for (const Row& row : table)
    if (const std::int32_t found = LiteralFind(1, text, row.code); found > 0)
      leftmost = std::min(leftmost, static_cast<std::size_t>(found) - 1);
  return leftmost;
}

}  // namespace

std::string Disagreement::Describe() const {
  std::string out = std::string(engine) + ", " + std::string(pass);
  if (actual != expected) {
    // The mismatch stops at the end of the shorter text, so "abc" against "ab" parts at 2 and
    // neither text is read past its end.
    const std::size_t at = static_cast<std::size_t>(
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first -
        actual.begin());
    out += ": texts part at code unit " + std::to_string(at) + " of " +
           std::to_string(actual.size()) + " / " + std::to_string(expected.size()) + ": \"" +
           Shown(Around(actual, at)) + "\" instead of \"" + Shown(Around(expected, at)) + "\"";
  }
  if (actualCount != expectedCount)
    out +=
        ": counts " + std::to_string(actualCount) + " instead of " + std::to_string(expectedCount);
  out += "\n  on input of " + std::to_string(input.size()) + " code units: \"" +
         Shown(std::u16string_view(input).substr(0, kShownInputUnits)) + "\"";
  if (input.size() > kShownInputUnits) out += "...";
  return out;
}

std::optional<Disagreement> CheckEngines(std::u16string_view text, const Engine& reference,
                                         const Table& table) {
  const ReferenceRun compressed =
      RunReference(reference, table, "compress", true, std::u16string(text));
  const ReferenceRun runs[] = {
      compressed,
      RunReference(reference, table, "decompress", false, std::u16string(text)),
      RunReference(reference, table, "decompress of the compressed text", false,
                   compressed.expected),
  };
  auto check = [&](std::span<const Engine> engines,
                   std::span<const ReferenceRun> checked) -> std::optional<Disagreement> {
    for (const Engine& engine : engines) {
      if (engine.name == reference.name) continue;
      for (const ReferenceRun& run : checked) {
        std::size_t count = 0;
        std::u16string actual = (run.compress ? engine.compressWith : engine.decompressWith)(
            table, run.input, &count);
        if (actual != run.expected || count != run.expectedCount)
          return Disagreement{engine.name,  run.pass, run.input,        std::move(actual),
                              run.expected, count,    run.expectedCount};
      }
    }
    return std::nullopt;
  };
  for (std::span<const Engine> engines : {Engines(), SettingsVariants()})
    if (std::optional<Disagreement> parted = check(engines, runs)) return parted;
  // The byte engines on the text, or, where some of its characters have no
  // byte, on the text with stand-ins for them.
  const std::u16string inBytes = WithWindows1252Characters(text);
  if (inBytes == text) return check(ByteEngines(), runs);
  const ReferenceRun compressedInBytes =
      RunReference(reference, table, "compress", true, inBytes);
  const ReferenceRun byteRuns[] = {
      compressedInBytes,
      RunReference(reference, table, "decompress", false, inBytes),
      RunReference(reference, table, "decompress of the compressed text", false,
                   compressedInBytes.expected),
  };
  return check(ByteEngines(), byteRuns);
}

namespace {

// Where the mode in pieces parts from the whole text parsed at once.
std::optional<Disagreement> CheckLosslessPieces(std::u16string_view text, const Table& table,
                                                const LosslessOutcome& outcome) {
  const LosslessOutcome atOnce = CompressLosslesslyAtOnce(text, table);
  const std::pair<std::string_view, LosslessOutcome> runs[] = {
      {"Lossless", outcome},
      {"Lossless in small pieces", CompressLosslesslyInSmallPieces(text, table)}};
  for (const auto& [engine, inPieces] : runs) {
    if (inPieces == atOnce) continue;
    Disagreement disagreement;
    disagreement.engine = engine;
    disagreement.pass = "against the whole text parsed at once (counts: codes, or where refused)";
    disagreement.input = text;
    auto shown = [](const LosslessOutcome& o) { return o.text.value_or(u"(refused)"); };
    disagreement.actual = shown(inPieces);
    disagreement.expected = shown(atOnce);
    disagreement.actualCount = inPieces.text ? inPieces.replaced : inPieces.refusedBegin;
    disagreement.expectedCount = atOnce.text ? atOnce.replaced : atOnce.refusedBegin;
    return disagreement;
  }
  return std::nullopt;
}

// The checks of CheckLossless on the mode in UTF-16.
std::optional<Disagreement> CheckLosslessInUnits(std::u16string_view text, const Table& table) {
  const LosslessOutcome outcome = CompressLosslessly(text, table);
  if (std::optional<Disagreement> parted = CheckLosslessPieces(text, table, outcome)) return parted;
  auto decompressed = [&table](std::u16string_view compressed, std::size_t* count) {
    return LiteralModel().decompress(compressed, count, table);
  };
  const bool expandable = decompressed(text, nullptr) != text;
  // The plain exact parse, where it comes back, is a lossless form: none
  // may be refused, nor given in more bytes.  The model's parse in the
  // fewest bytes likewise, and nothing has fewer bytes than it.
  const std::u16string plain = CompressExactlyUnchecked(text, table);
  const bool plainComesBack = decompressed(plain, nullptr) == text;
  const std::u16string fewest = FewestBytesExactCompress(text, table);
  const bool fewestComesBack = decompressed(fewest, nullptr) == text;
  Disagreement disagreement;
  disagreement.engine = "Lossless";
  disagreement.input = text;
  if (!outcome.text) {
    if (!expandable || plainComesBack || fewestComesBack) {
      disagreement.pass =
          !expandable      ? "refused, though the decompress pass leaves the text as it is"
          : plainComesBack ? "refused, though the plain exact parse comes back"
                           : "refused, though the model's fewest-bytes parse comes back";
      disagreement.expected = plainComesBack ? plain : fewest;
      return disagreement;
    }
    const std::size_t code = LeftmostCodeWindow(text, table);
    if (outcome.refusedBegin == code && outcome.refusedEnd == code + kCodeUnits)
      return std::nullopt;
    disagreement.pass =
        "refused at another stretch than the leftmost that a row's search finds (counts: where "
        "each begins)";
    disagreement.actual =
        text.substr(outcome.refusedBegin, outcome.refusedEnd - outcome.refusedBegin);
    disagreement.expected = text.substr(code, kCodeUnits);
    disagreement.actualCount = outcome.refusedBegin;
    disagreement.expectedCount = code;
    return disagreement;
  }
  disagreement.pass = "decompress of the compressed text";
  disagreement.actual = decompressed(*outcome.text, &disagreement.actualCount);
  disagreement.expected = disagreement.input;
  disagreement.expectedCount = outcome.replaced;
  if (disagreement.actual != disagreement.expected || disagreement.actualCount != outcome.replaced)
    return disagreement;
  const std::size_t bytes = LiteralGameBytes(*outcome.text);
  const std::size_t fewestBytes = LiteralGameBytes(fewest);
  disagreement.actual = *outcome.text;
  disagreement.actualCount = bytes;
  if (plainComesBack && LiteralGameBytes(plain) < bytes) {
    disagreement.pass =
        "more game bytes than the plain exact parse, which comes back (counts: bytes)";
    disagreement.expected = plain;
    disagreement.expectedCount = LiteralGameBytes(plain);
    return disagreement;
  }
  if (bytes < fewestBytes || (fewestComesBack && outcome.fewestKnown && bytes != fewestBytes)) {
    disagreement.pass =
        bytes < fewestBytes
            ? "fewer game bytes than any exact parse has (counts: bytes)"
            : "more game bytes than the model's fewest-bytes parse, which comes back "
              "(counts: bytes)";
    disagreement.expected = fewest;
    disagreement.expectedCount = fewestBytes;
    return disagreement;
  }
  return std::nullopt;
}

// The outcome shown as a disagreement shows it: the text, or the stretch
// refused and where it begins.
void Show(const LosslessOutcome& outcome, std::u16string_view text, std::u16string& shown,
          std::size_t& count) {
  if (outcome.text) {
    shown = *outcome.text;
    count = outcome.replaced;
  } else {
    shown = u"(refused at \"" +
            std::u16string(text.substr(std::min(outcome.refusedBegin, text.size()),
                                       outcome.refusedEnd - outcome.refusedBegin)) +
            u"\")";
    count = outcome.refusedBegin;
  }
  if (outcome.fewestKnown) shown += u" (fewest known)";
}

// Where the mode on the bytes of `text`, whose every character has one,
// parts from the mode on the same text in UTF-16, or FindExpandableCode
// on the bytes from the literal search on the text.
std::optional<Disagreement> CheckLosslessOnBytes(std::u16string_view text, const Table& table) {
  const LosslessOutcome inUnits = CompressLosslessly(text, table);
  Disagreement disagreement;
  disagreement.input = text;
  for (const ByteLosslessRun& run : ByteLosslessRuns()) {
    const LosslessOutcome inBytes = run.run(text, table);
    if (inBytes == inUnits) continue;
    disagreement.engine = run.name;
    disagreement.pass =
        "against the mode on the same text in UTF-16 (counts: codes, or where refused)";
    Show(inBytes, text, disagreement.actual, disagreement.actualCount);
    Show(inUnits, text, disagreement.expected, disagreement.expectedCount);
    return disagreement;
  }
  const std::optional<Stretch> inBytes = FindExpandableCodeInBytes(text, table);
  // The leftmost window that the literal search finds for a row's code.
  const std::size_t code = LeftmostCodeWindow(text, table);
  const std::optional<Stretch> expected =
      code < text.size() ? std::optional<Stretch>({code, code + kCodeUnits}) : std::nullopt;
  if (inBytes == expected) return std::nullopt;
  disagreement.engine = "FindExpandableCode on bytes";
  disagreement.pass = "against the literal search for the codes (counts: where each begins)";
  auto shown = [text](const std::optional<Stretch>& found) {
    return found ? std::u16string(text.substr(found->begin, found->end - found->begin)) : u"(none)";
  };
  disagreement.actual = shown(inBytes);
  disagreement.expected = shown(expected);
  disagreement.actualCount = inBytes ? inBytes->begin : text.size();
  disagreement.expectedCount = expected ? expected->begin : text.size();
  return disagreement;
}

}  // namespace

std::optional<Disagreement> CheckLossless(std::u16string_view text, const Table& table) {
  if (std::optional<Disagreement> parted = CheckLosslessInUnits(text, table)) return parted;
  // The byte form on the text, or, where some of its characters have no
  // byte, on the text with stand-ins for them, which is checked as the
  // text is first.
  const std::u16string inBytes = WithWindows1252Characters(text);
  if (inBytes != text)
    if (std::optional<Disagreement> parted = CheckLosslessInUnits(inBytes, table)) return parted;
  return CheckLosslessOnBytes(inBytes, table);
}

}  // namespace morvane::oracle

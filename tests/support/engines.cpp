/*
 * Gives the passes under test one common shape, a function from table and UTF-16 text to UTF-16
 * text with an optional count, so that a checker can run them all on the same input and compare.
 * Byte variants encode the text to Windows-1252, run, and decode the result. The adapters draw on
 * one search object per thread, and the template and lambda wrappers turn them into the constant
 * engine lists handed out at the end. The lossless mode's results, whether from a pass or from a
 * direct parse, are brought to one outcome type instead. Text for the byte variants has to go
 * through WithWindows1252Characters first.
 */
#include "support/engines.h"

#include <algorithm>
#include <array>
#include <utility>

#include "coding/lossless/exact_parse.h"
#include "coding/lossless/round_trip.h"
#include "coding/passes.h"
#include "coding/row_by_row/row_by_row.h"
#include "search/InString.h"
#include "support/literal_passes.h"
#include "support/literal_windows1252.h"

namespace morvane::oracle {
namespace {

// The search object an engine runs its rows through; one for each thread,
// as an engine may not share it.
InString& Search() {
  // The object outlives the call, so whatever it keeps from one engine's run is still there when
  // the next engine runs on the same thread.
  thread_local InString search;
  return search;
}

// A pass run through Search() with `settings`.
std::u16string Run(Pass pass, const EngineSettings& settings, const Table& table,
                   std::u16string_view text, std::size_t* replaced) {
  // The caller may pass null for the count, as the checker does when it wants only the text.
  PassResult result = RunPass(pass, table, settings, Search(), text);
  if (replaced != nullptr) *replaced = result.codes;
  // A member of a local is not moved implicitly on return; without std::move the whole text would
  // be copied.
  return std::move(result.text);
}

// The same pass on the text's bytes.
std::u16string RunOnBytes(Pass pass, const EngineSettings& settings, const Table& table,
                          std::u16string_view text, std::size_t* replaced) {
  // The encoded bytes are a temporary that lives until the end of this statement, long enough for
  // the pass to read them.
  BytePassResult result = RunPass(pass, table, settings, Search(), EncodeWindows1252(text));
  if (replaced != nullptr) *replaced = result.codes;
  return DecodeWindows1252(result.text);
}

// cmp or decmp on the text's bytes.
template <std::string (*pass)(InString&, std::string_view, std::size_t*), Pass kPass>
std::u16string PublicPassOnBytes(const Table& table, std::u16string_view text,
                                 std::size_t* replaced) {
  // cmp and decmp take no table, so they can stand only for the built-in one; rows from elsewhere
  // go through RunPass with default settings.
  if (table != Table::BuiltIn()) return RunOnBytes(kPass, {}, table, text, replaced);
  return DecodeWindows1252(pass(Search(), EncodeWindows1252(text), replaced));
}

// The pass is a template argument rather than a captured value, so each instantiation is a plain
// function with just the parameters an engine is called with.
template <std::string (*pass)(InString&, std::string_view, std::size_t*, const Table&)>
std::u16string WithSearchOnBytes(const Table& table, std::u16string_view text,
                                 std::size_t* replaced) {
  return DecodeWindows1252(pass(Search(), EncodeWindows1252(text), replaced, table));
}

// `pass` run through Search(): cmp and decmp for the built-in table, the
// table's own passes through RunPass with the default settings otherwise.
template <std::u16string (*pass)(InString&, std::u16string_view, std::size_t*), Pass kPass>
std::u16string PublicPass(const Table& table, std::u16string_view text, std::size_t* replaced) {
  if (table == Table::BuiltIn()) return pass(Search(), text, replaced);
  return Run(kPass, {}, table, text, replaced);
}

template <std::u16string (*pass)(InString&, std::u16string_view, std::size_t*, const Table&)>
std::u16string WithSearch(const Table& table, std::u16string_view text, std::size_t* replaced) {
  return pass(Search(), text, replaced, table);
}

// Order matters: RowByRowEngine() picks its entry by index. Names matter too, since the checker
// skips an engine whose name equals the reference's.
const std::array<Engine, 2> kEngines = {{
    {"OneScan", PublicPass<cmp, Pass::Compress>, PublicPass<decmp, Pass::Decompress>},
    {"RowByRow", WithSearch<CompressRowByRow>, WithSearch<DecompressRowByRow>},
}};

// `run` decides the form of the text: Run works in UTF-16, and RunOnBytes, given explicitly, puts
// the same settings to work on bytes.
template <std::u16string (*run)(Pass, const EngineSettings&, const Table&, std::u16string_view,
                                 std::size_t*) = Run>
Engine OneScanWith(std::string_view name, EngineSettings settings) {
  // The settings are captured by value because the parameter is gone by the time the engine is
  // called.
  return {name,
          [settings](const Table& table, std::u16string_view text, std::size_t* replaced) {
            return run(Pass::Compress, settings, table, text, replaced);
          },
          [settings](const Table& table, std::u16string_view text, std::size_t* replaced) {
            return run(Pass::Decompress, settings, table, text, replaced);
          }};
}

// The result gathered, as a front end's sink would write it.
template <class Unit>
class GatheringSink final : public BasicResultSink<Unit> {
 public:
  void Append(std::basic_string_view<Unit> stretch, std::size_t) override { text.append(stretch); }
  std::basic_string<Unit> text;
};

// A pass given the text a segment at a time, as the tool reads a script:
// what is known grows by `step` units a call, and where a segment does
// not stand, the rest comes from the pass over the whole text, past what
// was delivered.  A delivered stretch that is not the start of the whole
// text's result shows as a result that differs from the reference.
template <class Unit>
std::basic_string<Unit> InSegments(Pass pass, EngineSettings settings, std::size_t step,
                                   const Table& table, std::basic_string_view<Unit> text,
                                   std::size_t* replaced) {
  // The calls below that take no table find it in the settings; they are a by-value parameter, so
  // the caller's stay as they were.
  settings.table = table;
  GatheringSink<Unit> out;
  // `start` counts the units passed so far and `known` is the end of what has been revealed. With
  // a step of 50, a text of 120 units is known up to 50, 100 and then 120, where textEnd turns
  // true. An empty text still gets one call, with textEnd true at once. The step must be above 0,
  // or `known` would never reach the end of a text that has units.
  std::size_t codes = 0, start = 0, known = 0;
  bool textStart = true;
  for (;;) {
    known = std::min(text.size(), known + step);
    const bool textEnd = known == text.size();
    // Units not passed are offered again together with the new ones: if 30 of the first 50 are
    // passed, the second call sees units 30 to 100.
    const SegmentSummary segment = PassSegment(
        pass, settings, Search(), text.substr(start, known - start), textStart, textEnd, out);
    codes += segment.codes;
    if (!segment.stands) {
      // The whole run counts every code from the text's start, so its count replaces the sum
      // instead of adding to it. The min keeps substr from throwing when more was delivered than
      // the whole result holds; nothing is appended then, and the excess stays visible.
      BasicPassResult<Unit> whole = RunPass(pass, settings, Search(), text);
      const std::size_t delivered = std::min(out.text.size(), whole.text.size());
      out.text.append(std::basic_string_view<Unit>(whole.text).substr(delivered));
      codes = whole.codes;
      break;
    }
    start += segment.passed;
    // While nothing has been passed, the next segment still begins where the text does and has to
    // be told so.
    if (segment.passed > 0) textStart = false;
    // At the text's end every unit left is passed.
    if (textEnd) {
      // Leftover units would otherwise just be missing from the end; the marks make the shortfall
      // show in the text.
      if (start != text.size()) out.text.append(3, Unit{'?'});
      break;
    }
  }
  if (replaced != nullptr) *replaced = codes;
  return std::move(out.text);
}

std::u16string InSegmentsOfUnits(Pass pass, EngineSettings settings, std::size_t step,
                                 const Table& table, std::u16string_view text,
                                 std::size_t* replaced) {
  return InSegments<char16_t>(pass, settings, step, table, text, replaced);
}

std::u16string InSegmentsOfBytes(Pass pass, EngineSettings settings, std::size_t step,
                                 const Table& table, std::u16string_view text,
                                 std::size_t* replaced) {
  // Unit is named explicitly because it can't be deduced from a std::string. With one byte a
  // character, a step reveals as much text here as it does in UTF-16.
  return DecodeWindows1252(
      InSegments<char>(pass, settings, step, table, EncodeWindows1252(text), replaced));
}

template <std::u16string (*inSegments)(Pass, EngineSettings, std::size_t, const Table&,
                                        std::u16string_view, std::size_t*) = InSegmentsOfUnits>
Engine InSegmentsWith(std::string_view name, EngineSettings settings, std::size_t step) {
  return {name,
          [settings, step](const Table& table, std::u16string_view text, std::size_t* replaced) {
            return inSegments(Pass::Compress, settings, step, table, text, replaced);
          },
          [settings, step](const Table& table, std::u16string_view text, std::size_t* replaced) {
            return inSegments(Pass::Decompress, settings, step, table, text, replaced);
          }};
}

// OneScanOnOneThread() returns the first entry, so that one has to stay in front. Settings not
// named in an entry keep their defaults.
const std::array<Engine, 7> kSettingsVariants = {{
    OneScanWith("OneScan, one thread", {.threads = 1}),
    OneScanWith("OneScan, one thread, pieces of 64", {.threads = 1, .pieceSize = 64}),
    OneScanWith("OneScan, 4 threads, pieces of 1", {.threads = 4, .pieceSize = 1}),
    OneScanWith("OneScan, 3 threads, pieces of 64", {.threads = 3, .pieceSize = 64}),
    // Pieces long enough that tracked rows, too, are handed on side by side.
    OneScanWith("OneScan, 3 threads, pieces of 1024", {.threads = 3, .pieceSize = 1024}),
    InSegmentsWith("OneScan in segments, 50 units known at a time, pieces of 1",
                   {.threads = 1, .pieceSize = 1}, 50),
    InSegmentsWith("OneScan in segments, 3000 units known at a time, 3 threads",
                   {.threads = 3, .pieceSize = 256}, 3000),
}};

const std::array<Engine, 6> kByteEngines = {{
    {"OneScan on bytes", PublicPassOnBytes<cmp, Pass::Compress>,
     PublicPassOnBytes<decmp, Pass::Decompress>},
    {"RowByRow on bytes", WithSearchOnBytes<CompressRowByRow<char>>,
     WithSearchOnBytes<DecompressRowByRow<char>>},
    OneScanWith<RunOnBytes>("OneScan on bytes, one thread, pieces of 64",
                            {.threads = 1, .pieceSize = 64}),
    OneScanWith<RunOnBytes>("OneScan on bytes, 4 threads, pieces of 1",
                            {.threads = 4, .pieceSize = 1}),
    InSegmentsWith<InSegmentsOfBytes>(
        "OneScan on bytes in segments, 50 units known at a time, pieces of 1",
        {.threads = 1, .pieceSize = 1}, 50),
    InSegmentsWith<InSegmentsOfBytes>(
        "OneScan on bytes in segments, 3000 units known at a time, 3 threads",
        {.threads = 3, .pieceSize = 256}, 3000),
}};

// A refusal is told by the absence of a text: the stretch is filled in and `text` stays unset,
// even if the pass left something in its own. The count and the fewest flag are carried over
// either way.
LosslessOutcome Outcome(PassResult compression) {
  LosslessOutcome outcome;
  outcome.replaced = compression.codes;
  outcome.fewestKnown = compression.fewestKnown;
  if (compression.expandableCode) {
    outcome.refusedBegin = compression.expandableCode->begin;
    outcome.refusedEnd = compression.expandableCode->end;
  } else {
    outcome.text = std::move(compression.text);
  }
  return outcome;
}

// The same of a result in bytes, decoded; a refusal in bytes is one in
// characters, a byte being one.
LosslessOutcome Outcome(BytePassResult compression) {
  PassResult decoded;
  // Assigning through the shared base copies the count, the flag and the refused stretch together,
  // leaving only the text, whose type differs, to be converted.
  static_cast<PassSummary&>(decoded) = compression;
  if (!compression.expandableCode) decoded.text = DecodeWindows1252(compression.text);
  return Outcome(std::move(decoded));
}

LosslessOutcome LosslessOnBytes(const EngineSettings& settings, std::u16string_view text,
                                const Table& table) {
  return Outcome(
      RunPass(Pass::LosslessCompress, table, settings, Search(), EncodeWindows1252(text)));
}

const std::array<ByteLosslessRun, 3> kByteLosslessRuns = {{
    {"Lossless on bytes",
     [](std::u16string_view text, const Table& table) { return LosslessOnBytes({}, text, table); }},
    {"Lossless on bytes in small pieces",
     [](std::u16string_view text, const Table& table) {
       return LosslessOnBytes({.threads = 3, .pieceSize = 1}, text, table);
     }},
    {"Lossless on bytes parsed at once",
     [](std::u16string_view text, const Table& table) {
       // Named rather than temporary, because both the parse and WithCodes read views of these
       // bytes.
       const std::string bytes = EncodeWindows1252(text);
       const RoundTripCodes parse =
           ParseForRoundTrip(table, Search(), std::string_view(bytes), bytes.size());
       BytePassResult result;
       result.codes = parse.codes.size();
       result.expandableCode = parse.expandableCode;
       result.fewestKnown = parse.fewest;
       if (!parse.expandableCode)
         result.text = WithCodes(table, std::string_view(bytes), parse.codes);
       return Outcome(std::move(result));
     }},
}};

}  // namespace

std::span<const Engine> Engines() {
  return kEngines;
}

const Engine& RowByRowEngine() {
  return kEngines[1];
}

std::span<const Engine> SettingsVariants() {
  return kSettingsVariants;
}

std::span<const Engine> ByteEngines() {
  return kByteEngines;
}

std::u16string WithWindows1252Characters(std::u16string_view text) {
  constexpr std::u16string_view kStandIns = u"\u20AC\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160"
                                            u"\u2039\u0152\u017D\u2018\u2019\u201C\u201D\u2022\u2013"
                                            u"\u2014\u02DC\u2122\u0161\u203A\u0153\u017E\u0178";
  std::u16string out(text);
  for (char16_t& unit : out)
    if (!LiteralWindows1252Byte(unit)) unit = kStandIns[unit % kStandIns.size()];
  return out;
}

const Engine& OneScanOnOneThread() {
  return kSettingsVariants[0];
}

const Engine& LiteralModel() {
  // Built on the first call and kept from then on, so the reference stays valid as a default
  // argument. Its name is in none of the lists, so with this reference no engine is skipped.
  static const Engine model = {
      "Literal",
      [](const Table& table, std::u16string_view text, std::size_t* replaced) {
        return LiteralCompressPass(text, replaced, table);
      },
      [](const Table& table, std::u16string_view text, std::size_t* replaced) {
        return LiteralDecompressPass(text, replaced, table);
      }};
  return model;
}

LosslessOutcome CompressLosslessly(std::u16string_view text, const Table& table) {
  return Outcome(RunPass(Pass::LosslessCompress, table, {}, Search(), text));
}

LosslessOutcome CompressLosslesslyInSmallPieces(std::u16string_view text, const Table& table) {
  return Outcome(
      RunPass(Pass::LosslessCompress, table, {.threads = 3, .pieceSize = 1}, Search(), text));
}

// Goes to the parser directly instead of through RunPass, giving the checker a result to hold the
// runs in pieces against. On a refusal no text is built, as Outcome would drop it.
LosslessOutcome CompressLosslesslyAtOnce(std::u16string_view text, const Table& table) {
  const RoundTripCodes parse = ParseForRoundTrip(table, Search(), text, text.size());
  PassResult result;
  result.codes = parse.codes.size();
  result.expandableCode = parse.expandableCode;
  result.fewestKnown = parse.fewest;
  if (!parse.expandableCode) result.text = WithCodes(table, text, parse.codes);
  return Outcome(std::move(result));
}

std::span<const ByteLosslessRun> ByteLosslessRuns() {
  return kByteLosslessRuns;
}

std::optional<Stretch> FindExpandableCodeInBytes(std::u16string_view text, const Table& table) {
  // The offsets found in the bytes serve as offsets into `text` too, so the caller can cut the
  // stretch out of the UTF-16 form.
  return FindExpandableCode(table, Search(), EncodeWindows1252(text));
}

// Nothing here tests that the result decompresses to `text`; a caller has to run the decompress
// pass on it before treating it as lossless.
std::u16string CompressExactlyUnchecked(std::u16string_view text, const Table& table) {
  return WithCodes(table, text, ParseExactly(table, text, FindByteGroups(text)));
}

}  // namespace morvane::oracle

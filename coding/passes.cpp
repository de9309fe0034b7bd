/*
 * Turns each public call, in UTF-16 or in bytes, into one call of a template shared by both
 * widths. PassInto picks the engine and delivers to the caller's sink; PassHeld runs it into a
 * string sink and returns the text with the summary; DefaultPass does that with the built-in table
 * for cmp and decmp. Segments go through SegmentInto to the one-scan engine alone, and the code
 * searches go straight to FirstExpandableCode. The caller's `search` is handed down on every one
 * of these paths.
 */
#include "coding/passes.h"

#include "coding/lossless/code_lookalikes.h"
#include "coding/lossless/lossless.h"
#include "coding/one_scan/one_scan.h"
#include "coding/string_sink.h"
#include "search/text_units.h"
#include "threads/worker_threads.h"

namespace morvane {
namespace {

// Each entry below for either width: the UTF-16 and the byte overloads
// are these, one call each.

template <TextUnit Unit>
PassSummary PassInto(Pass pass, const Table& table, const EngineSettings& settings,
                     InString& search, std::basic_string_view<Unit> str,
                     BasicResultSink<Unit>& out) {
  PassSummary summary;
  // The one-scan engines report only through summary.codes, so the other fields stay as
  // PassSummary starts them; the lossless mode returns a whole summary, which replaces this one.
  switch (pass) {
    case Pass::Compress:
      CompressInOneScan(table, settings, search, str, out, summary.codes);
      break;
    case Pass::LosslessCompress:
      summary = CompressLosslessInto(table, settings, search, str, out);
      break;
    case Pass::Decompress:
      DecompressInOneScan(table, settings, search, str, out, summary.codes);
      break;
  }
  return summary;
}

template <TextUnit Unit>
BasicPassResult<Unit> PassHeld(Pass pass, const Table& table, const EngineSettings& settings,
                               InString& search, std::basic_string_view<Unit> str) {
  BasicStringSink<Unit> out(str.size());
  BasicPassResult<Unit> result;
  // The cast assigns the summary to the result's base part and leaves `text` alone. The text is
  // taken from the sink only afterwards, when the pass has delivered all of it.
  static_cast<PassSummary&>(result) = PassInto(pass, table, settings, search, str, out);
  result.text = out.Take();
  return result;
}

template <TextUnit Unit>
std::basic_string<Unit> DefaultPass(Pass pass, InString& search, std::basic_string_view<Unit> str,
                                    std::size_t* replaced) {
  BasicPassResult<Unit> result = PassHeld(pass, Table::BuiltIn(), {}, search, str);
  // Written only once the pass has returned: if it throws, the caller's count keeps its old value.
  if (replaced != nullptr) *replaced = result.codes;
  // A member of a local is not moved by a plain return, so without std::move the whole text would
  // be copied.
  return std::move(result.text);
}

template <TextUnit Unit>
SegmentSummary SegmentInto(Pass pass, const EngineSettings& settings, InString& search,
                           std::basic_string_view<Unit> known, bool textStart, bool textEnd,
                           BasicResultSink<Unit>& out) {
  // Thrown before the engine is called, so nothing has reached `out`.
  if (pass == Pass::LosslessCompress)
    throw std::invalid_argument("the lossless mode passes a text only whole");
  // The engine takes the direction as a flag: with the lossless mode turned away above, false
  // means Decompress.
  return PassSegmentInOneScan(settings.table, pass == Pass::Compress, settings, search, known,
                              textStart, textEnd, out);
}

}  // namespace

void StartThreads(const EngineSettings& settings) {
  StartWorkerThreads(settings.Threads());
}

std::u16string cmp(InString& search, std::u16string_view str, std::size_t* replaced) {
  return DefaultPass(Pass::Compress, search, str, replaced);
}
std::string cmp(InString& search, std::string_view str, std::size_t* replaced) {
  return DefaultPass(Pass::Compress, search, str, replaced);
}

std::u16string decmp(InString& search, std::u16string_view str, std::size_t* replaced) {
  return DefaultPass(Pass::Decompress, search, str, replaced);
}
std::string decmp(InString& search, std::string_view str, std::size_t* replaced) {
  return DefaultPass(Pass::Decompress, search, str, replaced);
}

// Unit is deduced from both `str` and `out`, so a view and a sink of different widths do not
// compile together.
PassSummary RunPass(Pass pass, const Table& table, const EngineSettings& settings,
                    InString& search, std::u16string_view str, ResultSink& out) {
  return PassInto(pass, table, settings, search, str, out);
}
PassSummary RunPass(Pass pass, const Table& table, const EngineSettings& settings,
                    InString& search, std::string_view str, ByteResultSink& out) {
  return PassInto(pass, table, settings, search, str, out);
}

// The whole result is held in memory here; the overload with `out` leaves that choice to the sink.
PassResult RunPass(Pass pass, const Table& table, const EngineSettings& settings,
                   InString& search, std::u16string_view str) {
  return PassHeld(pass, table, settings, search, str);
}
BytePassResult RunPass(Pass pass, const Table& table, const EngineSettings& settings,
                       InString& search, std::string_view str) {
  return PassHeld(pass, table, settings, search, str);
}

PassSummary RunPass(Pass pass, const EngineSettings& settings, InString& search,
                    std::u16string_view str, ResultSink& out) {
  return PassInto(pass, settings.table, settings, search, str, out);
}
PassSummary RunPass(Pass pass, const EngineSettings& settings, InString& search,
                    std::string_view str, ByteResultSink& out) {
  return PassInto(pass, settings.table, settings, search, str, out);
}

PassResult RunPass(Pass pass, const EngineSettings& settings, InString& search,
                   std::u16string_view str) {
  return PassHeld(pass, settings.table, settings, search, str);
}
BytePassResult RunPass(Pass pass, const EngineSettings& settings, InString& search,
                       std::string_view str) {
  return PassHeld(pass, settings.table, settings, search, str);
}

// The rows come from settings.table, so the calls for one text must all be given the same table
// and the same pass, or their results do not join into one.
SegmentSummary PassSegment(Pass pass, const EngineSettings& settings, InString& search,
                           std::u16string_view known, bool textStart, bool textEnd,
                           ResultSink& out) {
  return SegmentInto(pass, settings, search, known, textStart, textEnd, out);
}
SegmentSummary PassSegment(Pass pass, const EngineSettings& settings, InString& search,
                           std::string_view known, bool textStart, bool textEnd,
                           ByteResultSink& out) {
  return SegmentInto(pass, settings, search, known, textStart, textEnd, out);
}

// Looks with the rows decmp uses; for a text meant for another table, call the overload that takes
// one.
std::optional<Stretch> FindExpandableCode(InString& search, std::u16string_view text) {
  return FirstExpandableCode(Table::BuiltIn(), search, text);
}
std::optional<Stretch> FindExpandableCode(InString& search, std::string_view text) {
  return FirstExpandableCode(Table::BuiltIn(), search, text);
}

std::optional<Stretch> FindExpandableCode(const Table& table, InString& search,
                                          std::u16string_view text) {
  return FirstExpandableCode(table, search, text);
}
std::optional<Stretch> FindExpandableCode(const Table& table, InString& search,
                                          std::string_view text) {
  return FirstExpandableCode(table, search, text);
}

}  // namespace morvane

#include "coding/passes.h"

#include "coding/lossless/code_lookalikes.h"
#include "coding/lossless/lossless.h"
#include "coding/one_scan/one_scan.h"
#include "coding/string_sink.h"
#include "threads/worker_threads.h"

namespace morvane {

std::u16string cmp(InString& search, std::u16string_view str, std::size_t* replaced) {
  PassResult result = RunPass(Pass::Compress, {}, search, str);
  if (replaced != nullptr) *replaced = result.codes;
  return std::move(result.text);
}

std::u16string decmp(InString& search, std::u16string_view str, std::size_t* replaced) {
  PassResult result = RunPass(Pass::Decompress, {}, search, str);
  if (replaced != nullptr) *replaced = result.codes;
  return std::move(result.text);
}

void StartThreads(const EngineSettings& settings) {
  StartWorkerThreads(settings.Threads());
}

PassSummary RunPass(Pass pass, const Table& table, const EngineSettings& settings,
                    InString& search, std::u16string_view str, ResultSink& out) {
  PassSummary summary;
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

PassResult RunPass(Pass pass, const Table& table, const EngineSettings& settings,
                   InString& search, std::u16string_view str) {
  StringSink out(str.size());
  PassResult result;
  static_cast<PassSummary&>(result) = RunPass(pass, table, settings, search, str, out);
  result.text = out.Take();
  return result;
}

PassSummary RunPass(Pass pass, const EngineSettings& settings, InString& search,
                    std::u16string_view str, ResultSink& out) {
  return RunPass(pass, settings.table, settings, search, str, out);
}

PassResult RunPass(Pass pass, const EngineSettings& settings, InString& search,
                   std::u16string_view str) {
  return RunPass(pass, settings.table, settings, search, str);
}

SegmentSummary PassSegment(Pass pass, const EngineSettings& settings, InString& search,
                           std::u16string_view known, bool textStart, bool textEnd,
                           ResultSink& out) {
  if (pass == Pass::LosslessCompress)
    throw std::invalid_argument("the lossless mode passes a text only whole");
  return PassSegmentInOneScan(settings.table, pass == Pass::Compress, settings, search, known,
                              textStart, textEnd, out);
}

std::string cmp(InString& search, std::string_view str, std::size_t* replaced) {
  BytePassResult result = RunPass(Pass::Compress, {}, search, str);
  if (replaced != nullptr) *replaced = result.codes;
  return std::move(result.text);
}

std::string decmp(InString& search, std::string_view str, std::size_t* replaced) {
  BytePassResult result = RunPass(Pass::Decompress, {}, search, str);
  if (replaced != nullptr) *replaced = result.codes;
  return std::move(result.text);
}

PassSummary RunPass(Pass pass, const Table& table, const EngineSettings& settings,
                    InString& search, std::string_view str, ByteResultSink& out) {
  PassSummary summary;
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

BytePassResult RunPass(Pass pass, const Table& table, const EngineSettings& settings,
                       InString& search, std::string_view str) {
  BasicStringSink<char> out(str.size());
  BytePassResult result;
  static_cast<PassSummary&>(result) = RunPass(pass, table, settings, search, str, out);
  result.text = out.Take();
  return result;
}

PassSummary RunPass(Pass pass, const EngineSettings& settings, InString& search,
                    std::string_view str, ByteResultSink& out) {
  return RunPass(pass, settings.table, settings, search, str, out);
}

BytePassResult RunPass(Pass pass, const EngineSettings& settings, InString& search,
                       std::string_view str) {
  return RunPass(pass, settings.table, settings, search, str);
}

SegmentSummary PassSegment(Pass pass, const EngineSettings& settings, InString& search,
                           std::string_view known, bool textStart, bool textEnd,
                           ByteResultSink& out) {
  if (pass == Pass::LosslessCompress)
    throw std::invalid_argument("the lossless mode passes a text only whole");
  return PassSegmentInOneScan(settings.table, pass == Pass::Compress, settings, search, known,
                              textStart, textEnd, out);
}

std::optional<Stretch> FindExpandableCode(InString& search, std::u16string_view text) {
  return FirstExpandableCode(Table::BuiltIn(), search, text);
}

std::optional<Stretch> FindExpandableCode(const Table& table, InString& search,
                                          std::u16string_view text) {
  return FirstExpandableCode(table, search, text);
}

std::optional<Stretch> FindExpandableCode(InString& search, std::string_view text) {
  return FirstExpandableCode(Table::BuiltIn(), search, text);
}

std::optional<Stretch> FindExpandableCode(const Table& table, InString& search,
                                          std::string_view text) {
  return FirstExpandableCode(table, search, text);
}

}  // namespace morvane

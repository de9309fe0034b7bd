#include "coding/passes.h"

#include <algorithm>

#include "coding/lossless/lossless.h"
#include "coding/one_scan/one_scan.h"
#include "threads/usable_cores.h"
#include "threads/worker_threads.h"

namespace morvane {
namespace {

// The result held whole, for the passes that return it.
class StringSink final : public ResultSink {
 public:
  explicit StringSink(std::size_t total) : total_(total) {}

  void Append(std::u16string_view stretch, std::size_t inputUnits) override {
    MakeRoom(inputUnits);
    out_.append(stretch);
    consumed_ += inputUnits;
  }
  std::u16string Take() { return std::move(out_); }

 private:
  // Makes room for what the next `units` code units of input can become:
  // a piece grows less than three times (a code for a 3-unit phrase, a
  // 16-unit phrase for a code).  Once some input is done, the room is made
  // for the whole text at the ratio seen so far, so the text is rarely
  // moved and seldom held twice.
  void MakeRoom(std::size_t units) {
    const std::size_t needed = out_.size() + 3 * units;
    if (out_.capacity() >= needed || consumed_ == 0) return;
    const double ratio = static_cast<double>(out_.size()) / static_cast<double>(consumed_);
    const auto projected = static_cast<std::size_t>(ratio * 1.02 * static_cast<double>(total_));
    out_.reserve(std::max(needed, projected + 3 * units));
  }

  std::u16string out_;
  std::size_t total_;
  std::size_t consumed_ = 0;
};

}  // namespace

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

unsigned EngineSettings::Threads() const {
  // The most threads a pass starts by itself.
  constexpr unsigned kMostThreads = 16;
  return threads != 0 ? threads : std::min(UsableCores(), kMostThreads);
}

void StartThreads(const EngineSettings& settings) {
  StartWorkerThreads(settings.Threads());
}

PassSummary RunPass(Pass pass, const EngineSettings& settings, InString& search,
                    std::u16string_view str, ResultSink& out) {
  PassSummary summary;
  switch (pass) {
    case Pass::Compress:
      CompressInOneScan(settings, search, str, out, summary.codes);
      break;
    case Pass::LosslessCompress:
      summary = CompressLosslessInto(settings, search, str, out);
      break;
    case Pass::Decompress:
      DecompressInOneScan(settings, search, str, out, summary.codes);
      break;
  }
  return summary;
}

PassResult RunPass(Pass pass, const EngineSettings& settings, InString& search,
                   std::u16string_view str) {
  StringSink out(str.size());
  PassResult result;
  static_cast<PassSummary&>(result) = RunPass(pass, settings, search, str, out);
  result.text = out.Take();
  return result;
}

}  // namespace morvane

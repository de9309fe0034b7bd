// Both passes of every engine on generated dialogue, in bytes per second
// of input (one byte per character, as the script files hold them).
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "coding/one_scan/one_scan.h"
#include "coding/passes.h"
#include "support/dialogue_text.h"
#include "support/literal_passes.h"

namespace morvane::bench {
namespace {

using Pass = std::function<std::u16string(std::u16string_view)>;

const std::u16string& Text(std::size_t units, bool confusable) {
  static std::map<std::pair<std::size_t, bool>, std::u16string> texts;
  auto [at, added] = texts.try_emplace({units, confusable});
  if (added) at->second = oracle::DialogueText(units, confusable);
  return at->second;
}

const std::u16string& Compressed(std::size_t units, bool confusable) {
  static std::map<std::pair<std::size_t, bool>, std::u16string> texts;
  auto [at, added] = texts.try_emplace({units, confusable});
  if (added) {
    InString search;
    at->second = CompressInOneScan(search, Text(units, confusable));
  }
  return at->second;
}

void Register(const std::string& name, Pass pass, bool compress, std::size_t units,
              bool confusable) {
  const std::string full = std::string(compress ? "Compress/" : "Decompress/") + name +
                           (confusable ? "/confusable/" : "/plain/") + std::to_string(units);
  benchmark::RegisterBenchmark(
      full.c_str(),
      [=](benchmark::State& state) {
        const std::u16string& input =
            compress ? Text(units, confusable) : Compressed(units, confusable);
        for (auto _ : state) benchmark::DoNotOptimize(pass(input));
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                                static_cast<std::int64_t>(input.size()));
      })
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

// `sizes` for the plain text, `confusableSizes` for the text with units
// the loose comparison confuses.
void RegisterEngine(const std::string& name, Pass compress, Pass decompress,
                    std::initializer_list<std::size_t> sizes,
                    std::initializer_list<std::size_t> confusableSizes) {
  for (bool confusable : {false, true})
    for (std::size_t units : confusable ? confusableSizes : sizes) {
      Register(name, compress, true, units, confusable);
      Register(name, decompress, false, units, confusable);
    }
}

InString& Search() {
  static InString search;
  return search;
}

}  // namespace
}  // namespace morvane::bench

int main(int argc, char** argv) {
  using namespace morvane;
  using namespace morvane::bench;
  constexpr std::size_t k100K = 100'000, k1M = 1'000'000, k10M = 10'000'000;
  RegisterEngine(
      "OneScan", [](std::u16string_view s) { return CompressInOneScan(Search(), s); },
      [](std::u16string_view s) { return DecompressInOneScan(Search(), s); }, {k100K, k1M, k10M},
      {k100K, k1M, k10M});
  RegisterEngine(
      "RowByRow", [](std::u16string_view s) { return CompressRowByRow(Search(), s); },
      [](std::u16string_view s) { return DecompressRowByRow(Search(), s); }, {k100K, k1M, k10M},
      {k100K});
  // The literal model rebuilds the text for every splice: quadratic, so
  // only a small text.
  RegisterEngine(
      "Literal", [](std::u16string_view s) { return oracle::LiteralCompressPass(s); },
      [](std::u16string_view s) { return oracle::LiteralDecompressPass(s); }, {10'000}, {10'000});
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

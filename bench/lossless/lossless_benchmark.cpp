// The lossless compress pass against the default one on 10 MB of dialogue.
#include <benchmark/benchmark.h>

#include <string>

#include "support/dialogue_text.h"
#include "support/engines.h"

namespace morvane {
namespace {

const std::u16string& TenMegabytesOfDialogue() {
  static const std::u16string text = oracle::DialogueText(10'000'000, false, 5);
  return text;
}

// Items are code units, one per character of the text.
void Report(benchmark::State& state, std::size_t units) {
  state.SetItemsProcessed(state.iterations() * static_cast<benchmark::IterationCount>(units));
}

void BM_DefaultCompress(benchmark::State& state) {
  const std::u16string& text = TenMegabytesOfDialogue();
  const oracle::Engine& engine = oracle::Engines().front();
  for (auto _ : state) benchmark::DoNotOptimize(engine.compress(text, nullptr));
  Report(state, text.size());
}

void BM_LosslessCompress(benchmark::State& state) {
  const std::u16string& text = TenMegabytesOfDialogue();
  for (auto _ : state) benchmark::DoNotOptimize(oracle::CompressLosslessly(text));
  Report(state, text.size());
}

BENCHMARK(BM_DefaultCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LosslessCompress)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane

BENCHMARK_MAIN();

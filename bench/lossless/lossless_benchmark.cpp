// The lossless compress pass against the default one on 10 MB of dialogue,
// and on 1 MB of dialogue with look-alikes of codes in it; the lossless
// pass with the built-in rows and with a loaded copy of them.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "coding/notation.h"
#include "coding/passes.h"
#include "support/dialogue_text.h"
#include "support/engines.h"
#include "support/random_table.h"

namespace morvane {
namespace {

const std::u16string& TenMegabytesOfDialogue() {
  static const std::u16string text = oracle::DialogueText(10'000'000, false, 5);
  return text;
}

// A megabyte of dialogue with 300 look-alikes of codes ("{17 CA]") put in
// where the decompress pass jumps over them, so that the text is not
// refused and the search near look-alikes runs.
const std::u16string& DialogueWithLookalikes() {
  static const std::u16string text = [] {
    std::u16string made = oracle::DialogueText(1'000'000, false, 6);
    std::mt19937 random(6);
    InString search;
    const Table& table = Table::BuiltIn();
    for (int put = 0; put < 300;) {
      std::u16string lookalike(table[random() % table.size()].code);
      lookalike[0] = u'{';
      const std::size_t at = random() % made.size();
      std::u16string tried = made;
      tried.insert(at, lookalike);
      const std::size_t from = at < 200 ? 0 : at - 200;
      if (FindExpandableCode(search, std::u16string_view(tried).substr(from, 400))) continue;
      if (FindExpandableCode(search, tried)) continue;
      made = std::move(tried);
      ++put;
    }
    return made;
  }();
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

// Argument 0: the plain 10 MB, or the megabyte with look-alikes; argument
// 1: the built-in rows, or the loaded copy, whose figure counts only if
// its output is the built-in rows'.
void BM_LosslessCompress(benchmark::State& state) {
  const std::u16string& text =
      state.range(0) == 0 ? TenMegabytesOfDialogue() : DialogueWithLookalikes();
  const bool loadedCopy = state.range(1) == 1;
  const Table& table = loadedCopy ? oracle::LoadedCopyOfBuiltIn() : Table::BuiltIn();
  if (loadedCopy && !(oracle::CompressLosslessly(text, table) == oracle::CompressLosslessly(text))) {
    state.SkipWithError("the loaded copy's output differs from the built-in rows'");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(oracle::CompressLosslessly(text, table));
  Report(state, text.size());
}

BENCHMARK(BM_DefaultCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LosslessCompress)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"lookalikes", "loaded_copy"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane

BENCHMARK_MAIN();

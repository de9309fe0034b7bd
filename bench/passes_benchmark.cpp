// Both passes of every engine on generated dialogue, in bytes per second
// of input (one byte per character, as the script files hold them).
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/dialogue_text.h"
#include "coding/dictionary.h"
#include "coding/notation.h"
#include "support/engines.h"
#include "support/literal_windows1252.h"
#include "support/random_table.h"
#include "coding/passes.h"

namespace morvane::bench {
namespace {

using oracle::Engine;

// Generated on first use and kept, so the engines are measured on the same text. Map nodes do not
// move, so a returned reference stays valid while other sizes are added.
const std::u16string& Text(std::size_t units, bool confusable) {
  static std::map<std::pair<std::size_t, bool>, std::u16string> texts;
  auto [at, added] = texts.try_emplace({units, confusable});
  if (added) at->second = oracle::DialogueText(units, confusable);
  return at->second;
}

const std::u16string& Compressed(std::size_t units, bool confusable) {
  static std::map<std::pair<std::size_t, bool>, std::u16string> texts;
  auto [at, added] = texts.try_emplace({units, confusable});
  // The first engine makes the input for every engine's decompress pass, so they all decompress
  // identical text.
  if (added) at->second = oracle::Engines().front().compress(Text(units, confusable), nullptr);
  return at->second;
}

void Register(const Engine& engine, bool compress, std::size_t units, bool confusable,
              bool loadedCopy = false) {
  const oracle::PassFunction& pass = compress ? engine.compressWith : engine.decompressWith;
  const Table& table = loadedCopy ? oracle::LoadedCopyOfBuiltIn() : Table::BuiltIn();
  const std::string full = std::string(compress ? "Compress/" : "Decompress/") +
                           std::string(engine.name) + (loadedCopy ? ", loaded copy" : "") +
                           (confusable ? "/confusable/" : "/plain/") + std::to_string(units);
  benchmark::RegisterBenchmark(
      full.c_str(),
      [=](benchmark::State& state) {
        const std::u16string& input =
            compress ? Text(units, confusable) : Compressed(units, confusable);
        // The copy's figure counts only if its output is the built-in one's.
        if (loadedCopy && pass(table, input, nullptr) != pass(Table::BuiltIn(), input, nullptr)) {
          state.SkipWithError("the loaded copy's output differs from the built-in rows'");
          return;
        }
        for (auto _ : state) benchmark::DoNotOptimize(pass(table, input, nullptr));
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                                static_cast<std::int64_t>(input.size()));
      })
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

constexpr std::size_t k100K = 100'000, k1M = 1'000'000, k10M = 10'000'000;

struct Sizes {
  std::vector<std::size_t> plain;       // of the plain text
  std::vector<std::size_t> confusable;  // of the text with units the loose comparison confuses
};

// Engines are told apart by address, so a copy of an Engine would fall through to the last,
// largest set of sizes.
Sizes SizesFor(const Engine& engine) {
  // The literal model rebuilds the text for every splice: quadratic, so
  // only a small text.
  if (&engine == &oracle::LiteralModel()) return {{10'000}, {10'000}};
  if (&engine == &oracle::RowByRowEngine()) return {{k100K, k1M, k10M}, {k100K}};
  return {{k100K, k1M, k10M}, {k100K, k1M, k10M}};
}

void RegisterEngine(const Engine& engine) {
  const Sizes sizes = SizesFor(engine);
  for (bool confusable : {false, true})
    for (std::size_t units : confusable ? sizes.confusable : sizes.plain) {
      // Two benchmarks a size: an engine with three plain and three confusable sizes gets 12.
      Register(engine, true, units, confusable);
      Register(engine, false, units, confusable);
    }
}

// The default engine with the built-in rows and with a loaded copy of
// them, side by side, for a paired comparison (--benchmark_filter=copy or
// OneScan/plain).
void RegisterLoadedCopy() {
  const Engine& engine = oracle::Engines().front();
  for (const bool compress : {true, false})
    for (const bool copy : {false, true}) Register(engine, compress, k10M, false, copy);
}

// The default passes on the text's Windows-1252 bytes, as the tool runs
// them, with one thread and with every core, beside the same passes on
// UTF-16 (OneScan, --benchmark_filter=/10000000): the input is encoded
// once, outside the timing.
void RegisterBytes() {
  for (const bool compress : {true, false})
    for (const unsigned threads : {1u, 0u}) {
      const std::string name = std::string(compress ? "Compress/" : "Decompress/") +
                               "OneScan on bytes" + (threads == 1 ? ", one thread" : "") +
                               "/plain/" + std::to_string(k10M);
      benchmark::RegisterBenchmark(
          name.c_str(),
          [=](benchmark::State& state) {
            const std::string input = oracle::EncodeWindows1252(
                compress ? Text(k10M, false) : Compressed(k10M, false));
            const EngineSettings settings{.threads = threads};
            InString search;
            const Pass pass = compress ? Pass::Compress : Pass::Decompress;
            for (auto _ : state)
              benchmark::DoNotOptimize(RunPass(pass, settings, search, input).text);
            state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                                    static_cast<std::int64_t>(input.size()));
          })
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace
}  // namespace morvane::bench

int main(int argc, char** argv) {
  for (const morvane::oracle::Engine& engine : morvane::oracle::Engines())
    morvane::bench::RegisterEngine(engine);
  morvane::bench::RegisterLoadedCopy();
  morvane::bench::RegisterBytes();
  morvane::bench::RegisterEngine(morvane::oracle::LiteralModel());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

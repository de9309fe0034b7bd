// Both passes of every engine on generated dialogue, in bytes per second
// of input (one byte per character, as the script files hold them).
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/dialogue_text.h"
#include "support/engines.h"

namespace morvane::bench {
namespace {

using oracle::Engine;

const std::u16string& Text(std::size_t units, bool confusable) {
  static std::map<std::pair<std::size_t, bool>, std::u16string> texts;
  auto [at, added] = texts.try_emplace({units, confusable});
  if (added) at->second = oracle::DialogueText(units, confusable);
  return at->second;
}

const std::u16string& Compressed(std::size_t units, bool confusable) {
  static std::map<std::pair<std::size_t, bool>, std::u16string> texts;
  auto [at, added] = texts.try_emplace({units, confusable});
  if (added) at->second = oracle::Engines().front().compress(Text(units, confusable), nullptr);
  return at->second;
}

void Register(const Engine& engine, bool compress, std::size_t units, bool confusable) {
  const oracle::PassFunction& pass = compress ? engine.compress : engine.decompress;
  const std::string full = std::string(compress ? "Compress/" : "Decompress/") +
                           std::string(engine.name) + (confusable ? "/confusable/" : "/plain/") +
                           std::to_string(units);
  benchmark::RegisterBenchmark(
      full.c_str(),
      [=](benchmark::State& state) {
        const std::u16string& input =
            compress ? Text(units, confusable) : Compressed(units, confusable);
        for (auto _ : state) benchmark::DoNotOptimize(pass(input, nullptr));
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
      Register(engine, true, units, confusable);
      Register(engine, false, units, confusable);
    }
}

}  // namespace
}  // namespace morvane::bench

int main(int argc, char** argv) {
  for (const morvane::oracle::Engine& engine : morvane::oracle::Engines())
    morvane::bench::RegisterEngine(engine);
  morvane::bench::RegisterEngine(morvane::oracle::LiteralModel());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

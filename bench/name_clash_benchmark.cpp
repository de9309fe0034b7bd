// morvane-cli's check that no two names of a batch meet (job_plan.h), over
// batches of new files for --output-dir: each name is looked up once and
// met through a hash set, so the time grows with the count of files, as the
// complexity fit shows (it was quadratic: 31 s for 1,000 files).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/commands/job_plan.h"

namespace morvane::cli {
namespace {

namespace fs = std::filesystem;

void FindNameClashInOutputDir(benchmark::State& state) {
  const auto files = static_cast<std::size_t>(state.range(0));
  std::string pattern = (fs::temp_directory_path() / "morvane-clash-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const fs::path folder = pattern;
  Options options;
  for (std::size_t k = 0; k < files; ++k) {
    const fs::path input = folder / ("script" + std::to_string(k) + ".txt");
    std::ofstream(input) << "while";
    options.inputs.push_back(input.string());
  }
  options.outputDirectory = (folder / "out").string();
  options.jobs = PlanJobs(options);
  for (auto _ : state) benchmark::DoNotOptimize(FindNameClash(options));
  state.SetComplexityN(state.range(0));
  fs::remove_all(folder);
}

BENCHMARK(FindNameClashInOutputDir)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
}  // namespace morvane::cli

BENCHMARK_MAIN();

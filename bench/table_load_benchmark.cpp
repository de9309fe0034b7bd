// What `--table FILE` costs before the first pass: reading the file that
// `morvane-cli table` writes and building the state the default engine
// derives from the rows (the compress and decompress pass rows), with a
// fresh Table each time so that nothing is kept from one load to the next.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include "cli/commands/table.h"
#include "coding/dictionary.h"
#include "coding/one_scan/pass_rows.h"

namespace morvane::bench {
namespace {

namespace fs = std::filesystem;

// The derived state is built on the first pass; asking for it here does
// the same work without a text to run over.
void BuildDerivedState(const Table& table) {
  benchmark::DoNotOptimize(&PassRows::Compress(table));
  benchmark::DoNotOptimize(&PassRows::Decompress(table));
}

// From the text in memory: ReadTable, its checks, then the derived state.
void ReadTableAndDerive(benchmark::State& state) {
  // The tool's table is ASCII: each byte is its character.
  const std::string bytes = cli::FormatTable(cli::TableFormat::Tbl);
  const std::u16string text(bytes.begin(), bytes.end());
  for (auto _ : state) {
    TableReading reading = ReadTable(text);
    if (!reading.table) {
      state.SkipWithError("the tool's own table was refused");
      return;
    }
    BuildDerivedState(*reading.table);
  }
}

// The two parts apart: the reading and its checks alone, then the
// derived state alone (of a table read once, copied anew each time so that
// it is built again).
void ReadTableOnly(benchmark::State& state) {
  const std::string bytes = cli::FormatTable(cli::TableFormat::Tbl);
  const std::u16string text(bytes.begin(), bytes.end());
  for (auto _ : state) benchmark::DoNotOptimize(ReadTable(text));
}

void DeriveOnly(benchmark::State& state) {
  const std::string bytes = cli::FormatTable(cli::TableFormat::Tbl);
  const TableReading reading = ReadTable(std::u16string(bytes.begin(), bytes.end()));
  for (auto _ : state) {
    const Table fresh(reading.rows);
    BuildDerivedState(fresh);
  }
}

// As the tool does it: the file read and decoded, then the same.
void LoadTableFileAndDerive(benchmark::State& state) {
  std::error_code error;
  const fs::path path = fs::temp_directory_path(error) / "morvane-table-load-bench.tbl";
  {
    std::ofstream file(path, std::ios::binary);
    file << cli::FormatTable(cli::TableFormat::Tbl);
    if (!file) {
      state.SkipWithError("could not write the table file");
      return;
    }
  }
  for (auto _ : state) {
    std::optional<Table> table = cli::LoadTable(path.string(), cli::Encoding::Utf8, std::cerr);
    if (!table) {
      state.SkipWithError("the tool's own table was refused");
      break;
    }
    BuildDerivedState(*table);
  }
  fs::remove(path, error);
}

BENCHMARK(ReadTableAndDerive)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadTableOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DeriveOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadTableFileAndDerive)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace morvane::bench

BENCHMARK_MAIN();

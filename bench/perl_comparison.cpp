// Both passes side by side in one run: the Perl baseline, the per-row
// engine and the one-scan engine on the same generated dialogue, plain and
// with units the loose comparison confuses; with the one-scan engine's
// peak heap use.  Input bytes are UTF-16, two a character.
//
// Usage: morvane_perl_comparison PERL_BASELINE [UNITS]   (default 2500000)
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <new>
#include <string>

#include "coding/dictionary.h"
#include "perl_baseline.h"
#include "support/dialogue_text.h"
#include "support/engines.h"
#include "support/literal_windows1252.h"

// Heap in use, counted by this program's allocation functions.
namespace {
std::atomic<std::size_t> heapInUse{0}, heapPeak{0};

void* Counted(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  const std::size_t now = heapInUse += malloc_usable_size(p);
  for (std::size_t peak = heapPeak; now > peak && !heapPeak.compare_exchange_weak(peak, now);) {
  }
  return p;
}
}  // namespace

void* operator new(std::size_t size) {
  return Counted(std::malloc(size));
}
void* operator new[](std::size_t size) {
  return Counted(std::malloc(size));
}
void operator delete(void* p) noexcept {
  heapInUse -= malloc_usable_size(p);
  std::free(p);
}
void operator delete[](void* p) noexcept {
  operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  operator delete(p);
}

namespace {

using namespace morvane;
using Clock = std::chrono::steady_clock;
using oracle::Engine;
using oracle::PassFunction;

double Seconds(const std::function<void()>& run) {
  const auto start = Clock::now();
  run();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

using bench::Timing;

// The best of `runs` runs of both passes; the decompress pass gets what
// the compress pass made.
Timing Time(const Engine& engine, const std::u16string& text, int runs) {
  Timing best{1e300, 1e300};
  for (int r = 0; r < runs; ++r) {
    std::u16string compressed;
    best.compress =
        std::min(best.compress, Seconds([&] { compressed = engine.compress(text, nullptr); }));
    best.decompress =
        std::min(best.decompress, Seconds([&] { engine.decompress(compressed, nullptr); }));
  }
  return best;
}

// The most heap a pass holds beyond what was in use before it.
std::size_t PeakHeap(const PassFunction& pass, const std::u16string& input) {
  const std::size_t before = heapInUse;
  heapPeak = before;
  const std::u16string out = pass(Table::BuiltIn(), input, nullptr);
  return heapPeak - before;
}

void Report(const char* text, std::string_view engine, const Timing& t, const Timing& perl) {
  std::printf("%-10s %-10.*s %9.4f %9.4f %9.4f %9.1fx\n", text, static_cast<int>(engine.size()),
              engine.data(), t.compress, t.decompress, t.both(), perl.both() / t.both());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: morvane_perl_comparison PERL_BASELINE [UNITS]\n";
    return 2;
  }
  const std::string script = argv[1];
  const std::size_t units = argc > 2 ? std::stoul(argv[2]) : 2'500'000;

  char dirTemplate[] = "/tmp/morvane-bench-XXXXXX";
  if (mkdtemp(dirTemplate) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path dir = dirTemplate;
  bench::WriteBaselineRows(dir / "rows.tsv");

  std::printf("%zu characters of dialogue; seconds, best of 3 (Perl and row by row: one run)\n",
              units);
  std::printf("%-10s %-10s %9s %9s %9s %10s\n", "text", "engine", "compress", "decomp.", "both",
              "vs Perl");
  for (bool confusable : {false, true}) {
    const std::u16string text = oracle::DialogueText(units, confusable);
    const std::filesystem::path file = dir / (confusable ? "confusable.txt" : "plain.txt");
    std::ofstream(file, std::ios::binary) << oracle::EncodeWindows1252(text);
    const char* name = confusable ? "confusable" : "plain";

    const Timing perl = bench::RunPerl(script, dir / "rows.tsv", file);
    Report(name, "Perl", perl, perl);
    for (const Engine& engine : oracle::Engines())
      Report(name, engine.name, Time(engine, text, &engine == &oracle::RowByRowEngine() ? 1 : 3),
             perl);

    // Peak heap as a multiple of the input's bytes plus a constant (the
    // threads' piece buffers and one batch of pieces), from this text and
    // one four times its size.
    const Engine& oneScan = oracle::Engines().front();
    for (bool compress : {true, false}) {
      const PassFunction& pass = compress ? oneScan.compressWith : oneScan.decompressWith;
      auto input = [&](std::size_t n) {
        std::u16string t = oracle::DialogueText(n, confusable);
        return compress ? t : oneScan.compress(t, nullptr);
      };
      const std::u16string small = input(units), large = input(4 * units);
      const double largeBytes = 2.0 * static_cast<double>(large.size());
      const double smallBytes = 2.0 * static_cast<double>(small.size());
      const double largePeak = static_cast<double>(PeakHeap(pass, large));
      const double smallPeak = static_cast<double>(PeakHeap(pass, small));
      const double slope = (largePeak - smallPeak) / (largeBytes - smallBytes);
      std::printf(
          "%-10s one scan %-10s peak heap %.1f MB for %.1f MB of input, %.1f MB for %.1f MB:"
          " %.2f x input + %.1f MB\n",
          name, compress ? "compress" : "decompress", smallPeak / 1e6, smallBytes / 1e6,
          largePeak / 1e6, largeBytes / 1e6, slope, (largePeak - slope * largeBytes) / 1e6);
    }
  }
  std::filesystem::remove_all(dir);
  return 0;
}

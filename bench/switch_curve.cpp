// The one-scan engine's time against its input's difficulty, across the
// point where it leaves the text to the row-by-row engine: dictionary
// codes with a growing share bent into look-alikes, each text timed on one
// thread, on several, and by the row-by-row engine alone, beside the
// fallback's estimated share of that engine's cost.  The time should grow
// smoothly with the share bent, and never pass the row-by-row engine's.
//
//   morvane_switch_curve [THREADS] [UNITS] [RUNS] [lines|nolines]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "coding/dictionary.h"
#include "coding/one_scan/one_scan.h"
#include "coding/passes.h"
#include "support/engines.h"
#include "support/tricky_text.h"

namespace {

using namespace morvane;

// Codes one after another, `bentPerMille` of them bent as the decompress
// pass's loose comparison confuses them ("{" for "[", U+0000 for the
// blank, lower-case digits, a "{" in front, the "]" dropped), a line break
// every fifty codes or so where `lineBreaks` (rows then get tracked), else
// none, so that the text is cut only at safe positions.
std::u16string BentCodes(std::size_t units, unsigned bentPerMille, bool lineBreaks) {
  std::mt19937 random(11);
  std::uniform_int_distribution<std::size_t> row(0, kRowCount - 1);
  std::u16string text;
  while (text.size() < units) {
    std::u16string code(kDictionary[row(random)].code);
    if (random() % 1000 < bentPerMille)
      oracle::BendCode(code, static_cast<unsigned>(random() % oracle::kCodeBends));
    text += code;
    if (lineBreaks && random() % 50 == 0) text += u"\r\n";
  }
  return text;
}

template <class Pass>
double MedianSeconds(int runs, Pass pass) {
  std::vector<double> seconds;
  for (int k = 0; k < runs; ++k) {
    const auto start = std::chrono::steady_clock::now();
    pass();
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 7;
  const std::size_t units = argc > 2 ? static_cast<std::size_t>(std::atol(argv[2])) : 400'000;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  const bool lineBreaks = argc <= 4 || std::string(argv[4]) != "nolines";
  std::printf("decompress, %zu units of codes, %s, median of %d runs; seconds\n", units,
              lineBreaks ? "a line break every 50 codes" : "no line breaks", runs);
  std::printf("| bent per mille | estimated share | one thread | %u threads | row-by-row |\n",
              threads);
  std::printf("| --- | --- | --- | --- | --- |\n");
  for (const unsigned bent : {0u, 20u, 40u, 60u, 80u, 100u, 150u, 200u, 250u, 300u, 350u, 400u,
                              500u, 600u, 800u, 1000u}) {
    const std::u16string text = BentCodes(units, bent, lineBreaks);
    auto onScan = [&](unsigned on) {
      EngineSettings settings;
      settings.threads = on;
      InString search;
      return MedianSeconds(runs, [&] { RunPass(Pass::Decompress, settings, search, text); });
    };
    EngineSettings one;
    one.threads = 1;
    const double share = EstimatedFallbackShare(Table::BuiltIn(), false, one, text);
    const double alone = onScan(1), several = onScan(threads);
    const double rowByRow =
        MedianSeconds(1, [&] { oracle::RowByRowEngine().decompress(text); });
    std::printf("| %u | %.3f | %.3f | %.3f | %.3f |\n", bent, share, alone, several, rowByRow);
    std::fflush(stdout);
  }
  return 0;
}

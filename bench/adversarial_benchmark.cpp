// The input classes that make the one-scan engine fall back on the
// row-by-row engine, each run by that engine on one thread and on every
// core, and by the row-by-row engine alone: none may take longer than the
// row-by-row engine, and more cores may not make a pass slower.
#include <benchmark/benchmark.h>

#include <deque>
#include <random>
#include <string>

#include "coding/dictionary.h"
#include "support/dialogue_text.h"
#include "support/engines.h"
#include "support/tricky_text.h"

namespace morvane::bench {
namespace {

using oracle::Engine;

constexpr std::size_t kUnits = 1'700'000;

// Dictionary codes one after another, a third of them bent into what the
// decompress pass's loose comparison confuses: "{" for "[", U+0000 for the
// blank, lower-case digits, a "{" in front, the "]" dropped.  Without line
// breaks the text has no cut point and is cut only at safe positions; with
// them, every piece holds loose windows from its start, so rows get
// tracked.
std::u16string CodeSoup(bool lineBreaks) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> row(0, kRowCount - 1);
  std::u16string text;
  while (text.size() < kUnits) {
    std::u16string code(kDictionary[row(random)].code);
    // Half the codes bent, one of the ways at random.
    if (const auto draw = static_cast<unsigned>(random() % 10); draw < oracle::kCodeBends)
      oracle::BendCode(code, draw);
    text += code;
    if (lineBreaks && random() % 50 == 0) text += u"\r\n";
  }
  return text;
}

// Dialogue in which a third of the blanks, "@" and letters are units the
// compress pass's loose comparison confuses with them: U+0000 or BS, "`",
// and the letter's upper case moved above U+00FF.
std::u16string BentDialogue() {
  std::mt19937 random(5);
  std::u16string text = oracle::DialogueText(random, kUnits / 4);
  for (char16_t& unit : text) {
    if (random() % 3 != 0) continue;
    if (unit == u' ') {
      unit = random() % 2 == 0 ? u'\0' : u'\b';
    } else if (unit == u'@') {
      unit = u'`';
    } else if (unit >= u'a' && unit <= u'z') {
      unit = static_cast<char16_t>(0x100 | (unit & 0xDF));
    }
  }
  return text;
}

// Look-alikes of row 0's code behind long runs of a cut point, the first a
// piece's length in: the scans that enter its piece disagree, so row 0 is
// tracked through the whole text.
std::u16string TrackedRow() {
  std::u16string text(8192, u'x');
  while (text.size() < kUnits) text += u"{15 1E]" + std::u16string(1000, u'x');
  return text;
}

struct InputClass {
  const char* name;
  bool compress;
  std::u16string (*make)();
};

const InputClass kClasses[] = {
    {"CodeSoup/tracked rows", false, [] { return CodeSoup(true); }},
    {"CodeSoup/no cut points", false, [] { return CodeSoup(false); }},
    {"TrackedRow", false, TrackedRow},
    {"BentDialogue", true, BentDialogue},
};

void Register(const InputClass& input, const std::u16string& text, const Engine& engine) {
  const std::string name = std::string(input.compress ? "Compress/" : "Decompress/") + input.name +
                           "/" + std::string(engine.name);
  const oracle::PassFunction& pass = input.compress ? engine.compressWith : engine.decompressWith;
  benchmark::RegisterBenchmark(
      name.c_str(),
      [&text, &pass](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(pass(Table::BuiltIn(), text, nullptr));
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                                static_cast<std::int64_t>(text.size()));
      })
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace
}  // namespace morvane::bench

int main(int argc, char** argv) {
  using namespace morvane;
  std::deque<std::u16string> texts;
  for (const bench::InputClass& input : bench::kClasses) {
    texts.push_back(input.make());
    for (const oracle::Engine* engine :
         {&oracle::OneScanOnOneThread(), &oracle::Engines().front(), &oracle::RowByRowEngine()})
      bench::Register(input, texts.back(), *engine);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

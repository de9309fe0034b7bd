#include "cli/commands/budgets.h"

#include <algorithm>
#include <atomic>

#include "cli/commands/stats.h"
#include "cli/script_text/text_lines.h"
#include "coding/passes.h"
#include "threads/usable_cores.h"
#include "threads/worker_threads.h"

namespace morvane::cli {
namespace {

// A long text is cut in this many stretches, shared among the threads,
// each behind a line break.
constexpr std::size_t kStretches = 64;
// A text of fewer units stays one stretch, and so takes one thread.
constexpr std::size_t kLeastUnitsOnThreads = std::size_t{1} << 16;

struct LineStretch {
  std::u16string_view text;
  std::size_t lines = 0;
  std::vector<Overrun> overruns;  // lines counted from the stretch's start
};

void FindInStretch(LineStretch& stretch, std::size_t allowed) {
  LineCursor cursor(stretch.text);
  for (std::u16string_view line; cursor.Next(line);) {
    ++stretch.lines;
    // A line of no more units than allowed cannot hold more game bytes.
    if (line.size() <= allowed) continue;
    const std::size_t bytes = GameByteSize(line);
    if (bytes > allowed) stretch.overruns.push_back({stretch.lines, bytes, allowed});
  }
}

std::vector<Overrun> LinesOver(std::u16string_view text, std::size_t allowed, unsigned threads) {
  if (threads == 0) threads = UsableCores();
  // Cuts just behind a CR LF, so that each stretch holds whole lines.
  std::vector<LineStretch> stretches;
  std::size_t begin = 0;
  if (threads > 1 && text.size() >= kLeastUnitsOnThreads)
    for (std::size_t k = 1; k < kStretches; ++k) {
      // Starting no earlier than `begin` keeps a long line from being cut twice: with 65536 units
      // and the first break at 5000, `begin` becomes 5002, and a search from 2048 for k = 2 would
      // meet the same break and add an empty stretch.
      const std::size_t feed = text.find(u"\r\n", std::max(begin, k * text.size() / kStretches));
      if (feed == std::u16string_view::npos) break;
      stretches.push_back({text.substr(begin, feed + 2 - begin), 0, {}});
      begin = feed + 2;
    }
  stretches.push_back({text.substr(begin), 0, {}});
  // Hands out each index once, so no two threads write to the same stretch.
  std::atomic<std::size_t> next{0};
  RunOnThreads(static_cast<unsigned>(std::min<std::size_t>(threads, stretches.size())), [&](unsigned) {
    for (std::size_t k; (k = next.fetch_add(1)) < stretches.size();)
      FindInStretch(stretches[k], allowed);
  });
  std::vector<Overrun> overruns;
  std::size_t linesBefore = 0;
  for (const LineStretch& stretch : stretches) {
    for (Overrun overrun : stretch.overruns) {
      overrun.line += linesBefore;
      overruns.push_back(overrun);
    }
    linesBefore += stretch.lines;
  }
  return overruns;
}

}  // namespace

std::vector<Overrun> FindOverruns(std::u16string_view result, const text::LineEndings& endings,
                                  const Budgets& budgets, unsigned threads) {
  std::vector<Overrun> overruns;
  // A budget of 0 is still a budget; only an absent one skips the count.
  if (budgets.line) overruns = LinesOver(result, *budgets.line, threads);
  if (budgets.file) {
    const std::size_t total = Measure(result, endings, threads).gameBytes;
    if (total > *budgets.file) overruns.push_back({0, total, *budgets.file});
  }
  return overruns;
}

// The unsigned subtraction needs gameBytes to be at least `allowed`; FindOverruns reports only
// counts above it.
std::string DescribeOverrun(const Overrun& overrun) {
  return std::to_string(overrun.gameBytes) + " game bytes, " +
         std::to_string(overrun.gameBytes - overrun.allowed) + " over the " +
         std::to_string(overrun.allowed) + " allowed";
}

std::string OverrunMessage(const std::string& name, const Overrun& overrun) {
  return "morvane-cli: " + name + (overrun.line ? ":" + std::to_string(overrun.line) : "") + ": " +
         DescribeOverrun(overrun) + "\n";
}

}  // namespace morvane::cli

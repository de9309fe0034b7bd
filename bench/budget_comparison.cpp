// What a budget costs: morvane-cli compress of a 2.6 MB generated script
// with -o, plain and with --max-bytes and --max-total-bytes set to what the
// result just fits (so every line is measured and nothing is refused), the
// runs taken in turns so that the machine's drift falls on both alike.
// Prints the medians and the budget's cost over the plain run.
//
// Usage: morvane_budget_comparison CLI [RUNS]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "coding/passes.h"
#include "support/dialogue_text.h"
#include "text/utf8.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kScriptUnits = 2'600'000;

double RunOnce(const std::vector<std::string>& argv) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0].c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: morvane_budget_comparison CLI [RUNS]\n");
    return 2;
  }
  const std::string cli = fs::absolute(argv[1]).string();
  const int runs = argc > 2 ? std::atoi(argv[2]) : 21;
  const char* tmp = std::getenv("TMPDIR");
  const fs::path dir = fs::path(tmp != nullptr ? tmp : "/tmp") / "morvane-budget-bench";
  fs::create_directories(dir);
  const fs::path in = dir / "script.txt", out = dir / "script.cmp.txt";

  const std::u16string text = morvane::oracle::DialogueText(kScriptUnits, false);
  std::string bytes;
  morvane::text::AppendUtf8(text, bytes);
  std::ofstream(in, std::ios::binary) << bytes;
  // The budgets the result just fits: its longest line and its total.
  morvane::InString search;
  const std::u16string packed = morvane::cmp(search, text);
  std::size_t longest = 0;
  for (std::size_t begin = 0; begin <= packed.size();) {
    std::size_t end = packed.find(u"\r\n", begin);
    if (end == std::u16string::npos) end = packed.size();
    longest = std::max(longest, morvane::GameByteSize(std::u16string_view(packed).substr(begin, end - begin)));
    begin = end + 2;
  }
  const std::size_t total = morvane::GameByteSize(packed);

  const std::vector<std::string> plain{cli, "compress", in.string(), "-o", out.string()};
  std::vector<std::string> budgeted = plain;
  budgeted.insert(budgeted.end(), {"--max-bytes", std::to_string(longest), "--max-total-bytes",
                                   std::to_string(total)});
  RunOnce(plain);
  RunOnce(budgeted);
  std::vector<double> plainSeconds, budgetSeconds;
  for (int r = 0; r < runs; ++r) {
    plainSeconds.push_back(RunOnce(plain));
    budgetSeconds.push_back(RunOnce(budgeted));
  }
  const double a = Median(plainSeconds), b = Median(budgetSeconds);
  std::printf("%.1f MB script, %d runs each, medians\n", static_cast<double>(bytes.size()) / 1e6,
              runs);
  std::printf("| `compress -o` | seconds |\n| --- | --- |\n");
  std::printf("| plain | %.4f |\n", a);
  std::printf("| `--max-bytes %zu --max-total-bytes %zu` | %.4f (%+.1f%%) |\n", longest, total, b,
              (b / a - 1) * 100);
  fs::remove_all(dir);
  return 0;
}

// morvane-cli end to end, beside the Perl baseline in the same run: both
// passes on generated dialogue in both encodings, on all usable cores and
// on one, with the wall time, the throughput and the peak resident memory
// of each run as the operating system accounts it.  Files are generated in
// a temporary folder (under $TMPDIR, else /tmp) and removed afterwards.
// Each run writes its output with -o, as users' runs do: renamed into
// place once written, its writing back left to the system.  On a memory
// file system (TMPDIR=/dev/shm) the disk plays no part, so the two runs
// side by side show what it costs.
//
// Usage: morvane_cli_comparison CLI PERL_BASELINE [--large] [--against=CLI]
//   --large adds the 260 MB runs (all cores, and grep on the same file);
//   --against measures another build beside CLI, row by row, in the same
//   run (a copy of an earlier build, say).
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "coding/dictionary.h"
#include "perl_baseline.h"
#include "support/dialogue_text.h"
#include "support/literal_windows1252.h"
#include "text/utf8.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kSmallBytes = 2'600'000;
constexpr int kRuns = 5;
constexpr int kLargeRuns = 3;

struct Outcome {
  double seconds = 0;
  double peakBytes = 0;
};

// Runs `argv` with standard output and error thrown away, on core 0 alone
// when `oneCore` is set.
Outcome RunOnce(const std::vector<std::string>& argv, bool oneCore) {
  const auto start = Clock::now();
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    if (oneCore) {
      cpu_set_t core;
      CPU_ZERO(&core);
      CPU_SET(0, &core);
      sched_setaffinity(0, sizeof core, &core);
    }
    std::FILE* null = std::freopen("/dev/null", "w", stdout);
    if (null == nullptr) _exit(126);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Outcome outcome;
  outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  outcome.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::cerr << "morvane_cli_comparison: failed:";
    for (const std::string& arg : argv) std::cerr << ' ' << arg;
    std::cerr << '\n';
    std::exit(1);
  }
  return outcome;
}

// The median wall time and the largest peak of `runs` runs, each of which
// starts once what earlier runs wrote is on the disk, so that its writing
// back does not slow it down, and writes `output` anew: ext4 writes a
// file renamed over another out before the rename returns, which at
// 260 MB takes 0.3 s more, the file system's work rather than the tool's
// (bench/README.md).
Outcome Run(const std::vector<std::string>& argv, bool oneCore, int runs,
            const fs::path& output) {
  std::vector<double> seconds;
  Outcome outcome;
  for (int r = 0; r < runs; ++r) {
    fs::remove(output);
    sync();
    const Outcome one = RunOnce(argv, oneCore);
    seconds.push_back(one.seconds);
    outcome.peakBytes = std::max(outcome.peakBytes, one.peakBytes);
  }
  std::sort(seconds.begin(), seconds.end());
  outcome.seconds = seconds[seconds.size() / 2];
  return outcome;
}

// Dialogue with a few characters outside ASCII, so that the encodings
// differ, its lines ended by LF as most script files are.
std::u16string Dialogue(std::size_t units) {
  std::u16string text = morvane::oracle::DialogueText(units, false);
  std::u16string out;
  out.reserve(text.size() + text.size() / 50);
  std::size_t line = 0;
  for (const char16_t unit : text) {
    if (unit == u'\r') continue;
    if (unit == u'\n' && ++line % 7 == 0) out += u" Caf\u00E9\u2026";
    out += unit;
  }
  return out;
}

std::string Encoded(std::u16string_view text, bool utf8) {
  if (!utf8) return morvane::oracle::EncodeWindows1252(text);
  std::string bytes;
  morvane::text::AppendUtf8(text, bytes);
  return bytes;
}

// The same bytes `copies` times over.
void WriteCopies(const fs::path& file, const std::string& bytes, std::size_t copies) {
  std::ofstream out(file, std::ios::binary);
  for (std::size_t k = 0; k < copies; ++k) out << bytes;
}

double FileBytes(const fs::path& file) {
  return static_cast<double>(fs::file_size(file));
}

struct Cli {
  std::string program;
  std::string encoding;
  std::vector<std::string> Args(const std::string& pass, const fs::path& in, const fs::path& out,
                                bool lossless = false) const {
    std::vector<std::string> args{program,      pass,         in.string(), "-o",
                                  out.string(), "--encoding", encoding};
    if (lossless) args.push_back("--lossless");
    return args;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: morvane_cli_comparison CLI PERL_BASELINE [--large] [--against=CLI]\n";
    return 2;
  }
  // The build measured, and another one, if given, beside it in each row.
  std::vector<std::string> programs{fs::absolute(argv[1]).string()};
  const std::string script = argv[2];
  bool large = false;
  for (int a = 3; a < argc; ++a) {
    const std::string_view arg = argv[a];
    if (arg == "--large") {
      large = true;
    } else if (arg.starts_with("--against=")) {
      programs.push_back(fs::absolute(arg.substr(std::strlen("--against="))).string());
    } else {
      std::cerr << "morvane_cli_comparison: unknown argument " << arg << '\n';
      return 2;
    }
  }
  // Where another build is measured, its figures follow in brackets.
  auto label = [&](std::size_t p, const std::string& what) {
    return p == 0 ? what : what + " [" + fs::path(programs[p]).filename().string() + "]";
  };

  const char* tmp = std::getenv("TMPDIR");
  std::string dirTemplate =
      (fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") / "morvane-cli-bench-XXXXXX")
          .string();
  if (mkdtemp(dirTemplate.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path dir = dirTemplate;
  const std::u16string dialogue = Dialogue(kSmallBytes);
  morvane::bench::WriteBaselineRows(dir / "rows.tsv");
  {
    std::ofstream phrases(dir / "phrases.txt", std::ios::binary);
    for (const morvane::Row& row : morvane::kDictionary) {
      phrases << morvane::oracle::EncodeWindows1252(row.phrase) << '\n';
    }
  }

  std::printf(
      "morvane-cli on generated dialogue (LF line breaks): wall seconds, median of %d runs"
      " at 2.6 MB and of %d on larger files (one run of --lossless there); peak RSS as a"
      " multiple of the input file; files in %s\n",
      kRuns, kLargeRuns, dir.parent_path().c_str());
  for (const bool utf8 : {true, false}) {
    const std::string encoding = utf8 ? "utf-8" : "windows-1252";
    std::vector<Cli> clis;
    for (const std::string& program : programs) clis.push_back({program, encoding});
    const Cli& cli = clis.front();
    const std::string bytes = Encoded(dialogue, utf8);
    const fs::path plain = dir / "plain.txt", packed = dir / "packed.txt", out = dir / "out.txt";
    WriteCopies(plain, bytes, 1);
    RunOnce(cli.Args("compress", plain, packed), false);
    const morvane::bench::Timing perl = morvane::bench::RunPerl(script, dir / "rows.tsv", plain);
    const double in = FileBytes(plain), packedIn = FileBytes(packed);

    std::printf("\n%s: %.1f MB, compressed %.1f MB\n\n", encoding.c_str(), in / 1e6,
                packedIn / 1e6);
    std::printf("| `morvane-cli`, end to end | compress | decompress |\n| --- | --- | --- |\n");
    std::printf("| Perl baseline, seconds | %.3f | %.3f |\n", perl.compress, perl.decompress);
    for (std::size_t p = 0; p < clis.size(); ++p) {
      Outcome all[2], one[2];
      for (const bool oneCore : {false, true}) {
        Outcome* made = oneCore ? one : all;
        made[0] = Run(clis[p].Args("compress", plain, out), oneCore, kRuns, out);
        made[1] = Run(clis[p].Args("decompress", packed, out), oneCore, kRuns, out);
        std::printf("| %s, seconds (against Perl) | %.4f (%.0fx) | %.4f (%.0fx) |\n",
                    label(p, oneCore ? "one core (`taskset -c 0`)" : "all cores").c_str(),
                    made[0].seconds, perl.compress / made[0].seconds, made[1].seconds,
                    perl.decompress / made[1].seconds);
      }
      std::printf("| %s | %.0f / %.0f MB/s | %.0f / %.0f MB/s |\n",
                  label(p, "throughput, all cores / one core").c_str(), in / all[0].seconds / 1e6,
                  in / one[0].seconds / 1e6, packedIn / all[1].seconds / 1e6,
                  packedIn / one[1].seconds / 1e6);
      const Outcome lossless = Run(clis[p].Args("compress", plain, out, true), false, 1, out);
      std::printf("| %s | %.2fx (%.2fx) | %.2fx |\n",
                  label(p, "peak RSS at 2.6 MB (`--lossless`)").c_str(), all[0].peakBytes / in,
                  lossless.peakBytes / in, all[1].peakBytes / packedIn);
    }

    std::vector<std::size_t> copies{10};
    if (large) copies.push_back(100);
    for (const std::size_t n : copies) {
      WriteCopies(plain, bytes, n);
      RunOnce(cli.Args("compress", plain, packed), false);
      const double bigIn = FileBytes(plain), bigPacked = FileBytes(packed);
      for (std::size_t p = 0; p < clis.size(); ++p) {
        const Outcome c = Run(clis[p].Args("compress", plain, out), false, kLargeRuns, out);
        const Outcome d = Run(clis[p].Args("decompress", packed, out), false, kLargeRuns, out);
        const Outcome l = Run(clis[p].Args("compress", plain, out, true), false, 1, out);
        char what[64];
        std::snprintf(what, sizeof what, "%.0f MB, all cores: seconds, MB/s", bigIn / 1e6);
        std::printf("| %s | %.2f, %.0f | %.2f, %.0f |\n", label(p, what).c_str(), c.seconds,
                    bigIn / c.seconds / 1e6, d.seconds, bigPacked / d.seconds / 1e6);
        std::snprintf(what, sizeof what, "peak RSS at %.0f MB (`--lossless`)", bigIn / 1e6);
        std::printf("| %s | %.2fx (%.2fx) | %.2fx |\n", label(p, what).c_str(), c.peakBytes / bigIn,
                    l.peakBytes / bigIn, d.peakBytes / bigPacked);
      }
      if (n == 100) {
        const Outcome grep =
            Run({"sh", "-c",
                 // Into a file: grep stops at the first match when its
                 // output is /dev/null.
                 "LC_ALL=C exec grep -i -F -c -f '" + (dir / "phrases.txt").string() + "' '" +
                     plain.string() + "' >'" + (dir / "grep.txt").string() + "'"},
                false, kLargeRuns, dir / "grep.txt");
        std::printf("| %.0f MB, `LC_ALL=C grep -i -F -c -f` the phrases, seconds | %.2f | |\n",
                    bigIn / 1e6, grep.seconds);
      }
    }
  }
  // One long line of one unit, where every position lies in a match: the
  // pass can cut it only in step with its run row.
  std::printf("\nOne line of 16 MB, no line break: seconds, peak RSS as a multiple of the file\n\n");
  std::printf("| line | compress | decompress | `--lossless` |\n| --- | --- | --- | --- |\n");
  for (const char unit : {' ', '.'}) {
    const fs::path line = dir / "line.txt", out = dir / "out.txt";
    {
      std::ofstream file(line, std::ios::binary);
      const std::string bytes(std::size_t{1} << 24, unit);
      file << bytes;
    }
    for (std::size_t p = 0; p < programs.size(); ++p) {
      const Cli cli{programs[p], "utf-8"};
      const double in = FileBytes(line);
      const Outcome c = Run(cli.Args("compress", line, out), false, kLargeRuns, out);
      const Outcome d = Run(cli.Args("decompress", line, out), false, kLargeRuns, out);
      const Outcome l = Run(cli.Args("compress", line, out, true), false, 1, out);
      std::printf("| %s | %.2f, %.2fx | %.2f, %.2fx | %.2f, %.2fx |\n",
                  label(p, unit == ' ' ? "blanks" : "dots").c_str(), c.seconds, c.peakBytes / in,
                  d.seconds, d.peakBytes / in, l.seconds, l.peakBytes / in);
    }
  }
  fs::remove_all(dir);
  return 0;
}

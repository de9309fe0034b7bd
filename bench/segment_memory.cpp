// Peak memory and wall time of morvane-cli's default passes over a large
// generated script, read from a named file, from a pipe and from
// standard input, each written with -o, the median time of three runs
// and the highest peak: the figures of bench/README.md,
// "Memory that does not grow with the script".
//
// Usage: morvane_segment_memory MORVANE_CLI [MEGABYTES] [FOLDER]
// The script (MEGABYTES of dialogue with LF line breaks, 1024 unless
// told) and its compressed form go to FOLDER (else $TMPDIR, else /tmp)
// and are removed afterwards.  Needs /usr/bin/time.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/dialogue_text.h"
#include "text/utf8.h"

namespace fs = std::filesystem;

namespace {

// Runs `command` through sh, which prints the peak RSS in KB into `rss`.
bool Measure(const std::string& command, const fs::path& rss, double& seconds, long& kilobytes) {
  const std::string line = "/usr/bin/time -f %M -o '" + rss.string() + "' sh -c '" + command + "'";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(line.c_str());
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::ifstream in(rss);
  kilobytes = 0;
  in >> kilobytes;
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s MORVANE_CLI [MEGABYTES] [FOLDER]\n", argv[0]);
    return 2;
  }
  const std::string cli = fs::absolute(argv[1]).string();
  const std::size_t megabytes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
  const char* tmp = std::getenv("TMPDIR");
  const fs::path dir = fs::path(argc > 3 ? argv[3] : (tmp != nullptr && *tmp ? tmp : "/tmp")) /
                       "morvane-segment-memory";
  fs::create_directories(dir);
  const fs::path plain = dir / "plain.txt", packed = dir / "packed.txt", out = dir / "out.txt",
                 rss = dir / "rss.txt";
  {
    // 2 MB of dialogue, its CR LF made LF, copied over and over.
    std::u16string text = morvane::oracle::DialogueText(std::size_t{2} << 20, false);
    std::u16string lf;
    for (char16_t unit : text)
      if (unit != u'\r') lf += unit;
    std::string bytes;
    morvane::text::AppendUtf8(lf, bytes);
    std::ofstream file(plain, std::ios::binary);
    for (std::size_t written = 0; written < (megabytes << 20); written += bytes.size())
      file << bytes;
  }
  double seconds = 0;
  long kilobytes = 0;
  if (!Measure(cli + " compress " + plain.string() + " -o " + packed.string(), rss, seconds,
               kilobytes)) {
    std::fprintf(stderr, "compress failed\n");
    return 1;
  }
  std::printf("%s: %zu MB of dialogue (%.0f MB compressed)\n", cli.c_str(),
              static_cast<std::size_t>(fs::file_size(plain) >> 20),
              static_cast<double>(fs::file_size(packed)) / (1 << 20));
  std::printf("| pass | from | wall s | peak RSS MiB |\n| --- | --- | --- | --- |\n");
  int failed = 0;
  for (const char* pass : {"compress", "decompress"}) {
    const std::string in = std::string(pass) == "compress" ? plain.string() : packed.string();
    const std::string tail = " -o " + out.string();
    const std::pair<const char*, std::string> runs[] = {
        {"file", cli + " " + pass + " " + in + tail},
        {"pipe", "cat " + in + " | " + cli + " " + pass + tail},
        {"standard input", cli + " " + pass + tail + " < " + in},
    };
    for (const auto& [from, command] : runs) {
      // The median of three runs' times, the highest of their peaks.
      std::vector<double> times;
      long peak = 0;
      bool done = true;
      for (int run = 0; run < 3; ++run) {
        done = Measure(command, rss, seconds, kilobytes) && done;
        times.push_back(seconds);
        peak = std::max(peak, kilobytes);
      }
      std::sort(times.begin(), times.end());
      seconds = times[1];
      kilobytes = peak;
      failed += done ? 0 : 1;
      std::printf("| %s | %s | %.2f | %.0f%s |\n", pass, from, seconds,
                  static_cast<double>(kilobytes) / 1024, done ? "" : " (failed)");
      std::fflush(stdout);
    }
  }
  fs::remove_all(dir);
  return failed == 0 ? 0 : 1;
}

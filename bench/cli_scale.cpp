// morvane-cli's speed and memory across file sizes, core counts and ways
// of passing the text, beside cp, grep and the floor of reading and
// widening the file, all in one run, with the ratios between them.
//
// For each encoding and size it generates dialogue (Windows-1252 with
// CR LF line breaks, UTF-8 with LF), compresses it once for decompress to
// read, and then times each row on each core count, the rows taken in
// turns so that a slow spell of the machine falls on all of them.  Every
// run starts with the file system written back (syncfs) and its output
// removed.  Every run's output is checked against the first one's (for
// the tool's rows, against the pass's `-o` run on the most cores measured,
// made before the timed runs), so that a row that fails or writes
// something else stops the benchmark rather than giving a figure.  Files
// go under $TMPDIR (else /tmp).
//
// Usage: morvane_cli_scale CLI FLOOR [--sizes=LIST] [--encodings=LIST]
//          [--modes=LIST] [--passes=LIST] [--cores=LIST] [--runs=N]
//   --sizes      2.6M,26M,260M,1G (the default: all four)
//   --encodings  windows-1252,utf-8
//   --modes      file,redirect,pipe: `-o OUT`, `< in > out`,
//                `cat in | morvane-cli ... | cat > out`
//   --passes     compress,decompress,lossless
//   --cores      8,2,1: core counts, each as `taskset -c 0-(N-1)`
//   --runs       runs of each row on each core count (3)
// FLOOR is morvane_widen_floor, built beside this program.
#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/dialogue_text.h"
#include "support/literal_windows1252.h"
#include "text/utf8.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBaseUnits = 2'600'000;

// The folder of the run's files, removed however the run ends.
fs::path scratch;

[[noreturn]] void Fail(const std::string& message, int status = 1) {
  std::fflush(stdout);
  if (!scratch.empty()) {
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
  }
  std::cerr << "morvane_cli_scale: " << message << '\n';
  std::exit(status);
}

// One program of a pipeline, with the environment variables it gets.
struct Stage {
  std::vector<std::string> argv;
  std::vector<std::pair<std::string, std::string>> environment;
};

// Programs joined by pipes, the first reading `input` (nothing: /dev/null),
// the last writing `output` (nothing: /dev/null), as a shell would run
// them, each one's exit status checked.
struct Job {
  std::vector<Stage> stages;
  fs::path input, output;
};

std::string Describe(const Job& job) {
  std::string text;
  for (const Stage& stage : job.stages) {
    if (!text.empty()) text += " | ";
    for (const auto& [name, value] : stage.environment) text += name + "=" + value + " ";
    for (std::size_t a = 0; a < stage.argv.size(); ++a) text += (a ? " " : "") + stage.argv[a];
  }
  if (!job.input.empty()) text += " < " + job.input.string();
  if (!job.output.empty()) text += " > " + job.output.string();
  return text;
}

struct Measure {
  double seconds = 0;
  double peakBytes = 0;  // the largest of the pipeline's programs
};

std::string Errno(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Runs `job` on the first `cores` cores into `measure`, its wall time from
// the first fork to the last program's end.  Returns what went wrong, or
// nothing.
std::string RunJob(const Job& job, int cores, Measure& measure) {
  const fs::path inputPath = job.input.empty() ? fs::path("/dev/null") : job.input;
  const fs::path outputPath = job.output.empty() ? fs::path("/dev/null") : job.output;
  const int input = open(inputPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (input < 0) return Errno(inputPath.string());
  const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (output < 0) {
    close(input);
    return Errno(outputPath.string());
  }
  std::string error;
  std::vector<pid_t> children;
  const auto start = Clock::now();
  int readEnd = input;
  for (std::size_t s = 0; s < job.stages.size() && error.empty(); ++s) {
    int pipeEnds[2] = {-1, -1};
    const bool last = s + 1 == job.stages.size();
    if (!last && pipe2(pipeEnds, O_CLOEXEC) != 0) {
      error = Errno("pipe");
      break;
    }
    const int writeEnd = last ? output : pipeEnds[1];
    const pid_t pid = fork();
    if (pid == 0) {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (int c = 0; c < cores; ++c) CPU_SET(c, &set);
      if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(125);
      if (dup2(readEnd, STDIN_FILENO) < 0 || dup2(writeEnd, STDOUT_FILENO) < 0) _exit(126);
      for (const auto& [name, value] : job.stages[s].environment)
        setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> args;
      for (const std::string& arg : job.stages[s].argv)
        args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    if (pid < 0) error = Errno("fork");
    if (pid > 0) children.push_back(pid);
    if (readEnd != input) close(readEnd);
    if (!last) {
      close(pipeEnds[1]);
      readEnd = pipeEnds[0];
    }
  }
  if (readEnd != input) close(readEnd);
  measure = {};
  for (const pid_t pid : children) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
      error = Errno("wait4");
      continue;
    }
    measure.peakBytes = std::max(measure.peakBytes, static_cast<double>(usage.ru_maxrss) * 1024.0);
    if ((!WIFEXITED(status) || WEXITSTATUS(status) != 0) && error.empty())
      error = "failed: " + Describe(job);
  }
  measure.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  close(input);
  close(output);
  return error;
}

// The jobs run from a process of their own, forked before the benchmark
// holds any text.  A child's peak RSS, as wait4 reports it, starts from
// the resident size of the process that forked it (the fork maps all of
// its pages), so children forked from here would carry the benchmark's
// own memory in their figures.
class Launcher {
 public:
  void Start() {
    int requests[2], replies[2];
    if (pipe2(requests, O_CLOEXEC) != 0 || pipe2(replies, O_CLOEXEC) != 0) Fail(Errno("pipe"));
    pid_ = fork();
    if (pid_ < 0) Fail(Errno("fork"));
    if (pid_ == 0) {
      close(requests[1]);
      close(replies[0]);
      Serve(requests[0], replies[1]);
      _exit(0);
    }
    close(requests[0]);
    close(replies[1]);
    requests_ = requests[1];
    replies_ = replies[0];
  }

  // The launcher's own resident size, the least any figure can show.
  double ResidentBytes() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.starts_with("VmRSS:")) return std::atof(line.c_str() + 6) * 1024.0;
    return 0;
  }

  // Runs `job` on the first `cores` cores; ends the benchmark if it fails.
  Measure Run(const Job& job, int cores) {
    std::string request;
    PutNumber(request, static_cast<std::uint64_t>(cores));
    PutText(request, job.input.string());
    PutText(request, job.output.string());
    PutNumber(request, job.stages.size());
    for (const Stage& stage : job.stages) {
      PutNumber(request, stage.argv.size());
      for (const std::string& arg : stage.argv) PutText(request, arg);
      PutNumber(request, stage.environment.size());
      for (const auto& [name, value] : stage.environment) {
        PutText(request, name);
        PutText(request, value);
      }
    }
    std::fflush(stdout);
    if (!WriteAll(requests_, request)) Fail("the launcher has gone");
    Measure measure;
    std::string error;
    if (!ReadAll(replies_, &measure, sizeof measure) || !GetText(replies_, error))
      Fail("the launcher has gone");
    if (!error.empty()) Fail(error);
    return measure;
  }

  ~Launcher() {
    if (pid_ > 0) {
      close(requests_);
      close(replies_);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  static void PutNumber(std::string& to, std::uint64_t number) {
    to.append(reinterpret_cast<const char*>(&number), sizeof number);
  }
  static void PutText(std::string& to, const std::string& text) {
    PutNumber(to, text.size());
    to += text;
  }
  static bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t put = write(fd, bytes.data(), bytes.size());
      if (put <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
  }
  static bool ReadAll(int fd, void* to, std::size_t size) {
    char* at = static_cast<char*>(to);
    while (size > 0) {
      const ssize_t got = read(fd, at, size);
      if (got <= 0) return false;
      at += got;
      size -= static_cast<std::size_t>(got);
    }
    return true;
  }
  static bool GetNumber(int fd, std::uint64_t& number) {
    return ReadAll(fd, &number, sizeof number);
  }
  static bool GetText(int fd, std::string& text) {
    std::uint64_t size = 0;
    if (!GetNumber(fd, size)) return false;
    text.resize(size);
    return ReadAll(fd, text.data(), size);
  }

  // The launcher's side: a job for each request, until the benchmark
  // closes its end.
  static void Serve(int requests, int replies) {
    for (;;) {
      std::uint64_t cores = 0, stages = 0;
      std::string input, output;
      if (!GetNumber(requests, cores) || !GetText(requests, input) || !GetText(requests, output) ||
          !GetNumber(requests, stages))
        return;
      Job job;
      job.input = input;
      job.output = output;
      for (std::uint64_t s = 0; s < stages; ++s) {
        Stage& stage = job.stages.emplace_back();
        std::uint64_t count = 0;
        if (!GetNumber(requests, count)) return;
        for (std::uint64_t a = 0; a < count; ++a)
          if (!GetText(requests, stage.argv.emplace_back())) return;
        if (!GetNumber(requests, count)) return;
        for (std::uint64_t e = 0; e < count; ++e) {
          auto& [name, value] = stage.environment.emplace_back();
          if (!GetText(requests, name) || !GetText(requests, value)) return;
        }
      }
      Measure measure;
      const std::string error = RunJob(job, static_cast<int>(cores), measure);
      std::string reply(reinterpret_cast<const char*>(&measure), sizeof measure);
      PutText(reply, error);
      if (!WriteAll(replies, reply)) return;
    }
  }

  pid_t pid_ = -1;
  int requests_ = -1, replies_ = -1;
};

Launcher launcher;

// A digest of a file's bytes, to tell one run's output from another's.
std::uint64_t Digest(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) Fail("cannot read " + file.string());
  std::vector<char> block(std::size_t{1} << 20);
  std::uint64_t hash = 0x9E3779B97F4A7C15ull, length = 0;
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    length += got;
    std::size_t i = 0;
    for (; i + 8 <= got; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, block.data() + i, 8);
      hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
      hash ^= hash >> 29;
    }
    for (; i < got; ++i) hash = (hash ^ static_cast<unsigned char>(block[i])) * 0x100000001B3ull;
  }
  return hash ^ (length * 0xC4CEB9FE1A85EC53ull);
}

double FileBytes(const fs::path& file) {
  return static_cast<double>(fs::file_size(file));
}

// Writes back what is waiting on the file system of `dir` and nothing else,
// so that one run's writing is not charged to the next.
void WriteBack(const fs::path& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    syncfs(fd);
    close(fd);
  }
}

// Dialogue of about `units` units with a few characters outside ASCII,
// so that the encodings differ: CR LF line breaks for Windows-1252, LF
// for UTF-8, so that both kinds of line break are measured.
std::string DialogueBytes(std::size_t units, bool utf8) {
  const std::u16string text = morvane::oracle::DialogueText(units, false);
  const std::u16string_view lineBreak = utf8 ? u"\n" : u"\r\n";
  std::u16string out;
  out.reserve(text.size() + text.size() / 50);
  std::size_t lines = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find(u"\r\n", start), text.size());
    out.append(text, start, end - start);
    if (++lines % 7 == 0) out += u" Caf\u00E9\u2026";
    out += lineBreak;
    start = end + 2;
  }
  if (!utf8) return morvane::oracle::EncodeWindows1252(out);
  std::string bytes;
  morvane::text::AppendUtf8(out, bytes);
  return bytes;
}

struct Size {
  std::string name;
  double bytes;
};

std::optional<Size> ParseSize(std::string_view name) {
  if (name.empty()) return std::nullopt;
  const char unit = name.back();
  const double scale = unit == 'K' ? 1e3 : unit == 'M' ? 1e6 : unit == 'G' ? 1e9 : 0;
  if (scale == 0) return std::nullopt;
  char* end = nullptr;
  const std::string number(name.substr(0, name.size() - 1));
  const double value = std::strtod(number.c_str(), &end);
  if (end == number.c_str() || *end != '\0' || value <= 0) return std::nullopt;
  return Size{std::string(name), value * scale};
}

std::vector<std::string> SplitList(std::string_view list) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    if (comma > start) items.emplace_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return items;
}

// One line of the table: a command, the bytes its rate is counted in, and
// the output its runs must all give.
struct Row {
  std::string label;
  Job job;
  double inputBytes = 0;
  std::optional<std::uint64_t> expected;  // nothing: the first run's output
  bool tool = false;
  std::string pass, mode;  // of the tool's rows
};

struct Figures {
  double inputBytes = 0;
  std::vector<double> seconds;
  double peakBytes = 0;
  double Median() const {
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
  double Min() const { return *std::min_element(seconds.begin(), seconds.end()); }
  double Max() const { return *std::max_element(seconds.begin(), seconds.end()); }
};

std::string Format(const char* format, double a, double b = 0, double c = 0, double d = 0) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

// Seconds with three significant digits.
std::string Seconds(double seconds) {
  return Format("%.3g", seconds);
}

std::string Ratio(double ratio) {
  return Format(ratio < 10 ? "%.2f" : "%.0f", ratio);
}

// The system's load averages, for the conditions of the run.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = 0, five = 0, fifteen = 0;
  if (!(in >> one >> five >> fifteen)) return "unknown";
  return Format("%.2f, %.2f, %.2f", one, five, fifteen);
}

std::string CoreSet(int cores) {
  return cores == 1 ? std::string("0") : "0-" + std::to_string(cores - 1);
}

bool Has(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::string Quote(const std::string& mode, const std::string& pass) {
  const std::string command = pass == "lossless" ? "compress --lossless" : pass;
  if (mode == "file") return "`" + command + " in -o out`";
  if (mode == "redirect") return "`" + command + " < in > out`";
  // Escaped for the Markdown table.
  return "`cat in \\| " + command + " \\| cat > out`";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: morvane_cli_scale CLI FLOOR [--sizes=LIST] [--encodings=LIST]"
                 " [--modes=LIST] [--passes=LIST] [--cores=LIST] [--runs=N]\n";
    return 2;
  }
  launcher.Start();
  const std::string cli = fs::absolute(argv[1]).string();
  const std::string floor = fs::absolute(argv[2]).string();
  std::vector<std::string> sizeNames{"2.6M", "26M", "260M", "1G"};
  std::vector<std::string> encodings{"windows-1252", "utf-8"};
  std::vector<std::string> modes{"file", "redirect", "pipe"};
  std::vector<std::string> passes{"compress", "decompress", "lossless"};
  std::vector<std::string> coreNames{"8", "2", "1"};
  int runs = 3;
  for (int a = 3; a < argc; ++a) {
    const std::string_view arg = argv[a];
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? "" : arg.substr(equals + 1);
    auto listOf = [&](std::vector<std::string>& list,
                      std::initializer_list<std::string_view> known) {
      list = SplitList(value);
      if (list.empty()) Fail("empty " + std::string(name), 2);
      for (const std::string& item : list)
        if (known.size() > 0 && std::find(known.begin(), known.end(), item) == known.end())
          Fail("unknown " + std::string(name) + " item " + item, 2);
    };
    if (name == "--sizes") {
      listOf(sizeNames, {});
    } else if (name == "--encodings") {
      listOf(encodings, {"windows-1252", "utf-8"});
    } else if (name == "--modes") {
      listOf(modes, {"file", "redirect", "pipe"});
    } else if (name == "--passes") {
      listOf(passes, {"compress", "decompress", "lossless"});
    } else if (name == "--cores") {
      listOf(coreNames, {});
    } else if (name == "--runs") {
      runs = std::atoi(std::string(value).c_str());
      if (runs < 1) Fail("--runs takes a count of at least 1", 2);
    } else {
      Fail("unknown argument " + std::string(arg), 2);
    }
  }
  std::vector<Size> sizes;
  for (const std::string& name : sizeNames) {
    const std::optional<Size> size = ParseSize(name);
    if (!size) Fail("a size is a number and K, M or G: " + name, 2);
    sizes.push_back(*size);
  }
  std::vector<int> cores;
  cpu_set_t usable;
  CPU_ZERO(&usable);
  sched_getaffinity(0, sizeof usable, &usable);
  for (const std::string& name : coreNames) {
    const int count = std::atoi(name.c_str());
    if (count < 1 || std::to_string(count) != name) Fail("a core count is a number: " + name, 2);
    for (int c = 0; c < count; ++c)
      if (!CPU_ISSET(c, &usable)) Fail("core " + std::to_string(c) + " is not usable here", 2);
    cores.push_back(count);
  }
  // Most cores first, so that the comparisons read from left to right.
  std::sort(cores.rbegin(), cores.rend());
  cores.erase(std::unique(cores.begin(), cores.end()), cores.end());

  const char* tmp = std::getenv("TMPDIR");
  std::string dirTemplate =
      (fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") / "morvane-cli-scale-XXXXXX")
          .string();
  if (mkdtemp(dirTemplate.data()) == nullptr) Fail("mkdtemp: " + std::string(std::strerror(errno)));
  const fs::path dir = dirTemplate;
  scratch = dir;

  // The phrases as `morvane-cli table` writes them: "CODE=PHRASE", the
  // phrase exactly, blanks at its ends included.
  launcher.Run({{{{cli, "table"}, {}}}, {}, dir / "table.tbl"}, cores.front());
  std::size_t phraseCount = 0;
  {
    std::ifstream table(dir / "table.tbl", std::ios::binary);
    std::ofstream phrases(dir / "phrases.txt", std::ios::binary);
    std::string line;
    while (std::getline(table, line)) {
      if (line.size() < 6 || line[4] != '=') Fail("unexpected table line: " + line);
      phrases << line.substr(5) << '\n';
      ++phraseCount;
    }
    if (phraseCount == 0) Fail("morvane-cli table wrote no rows");
  }

  struct statfs system {};
  const bool inMemory = statfs(dir.c_str(), &system) == 0 && system.f_type == TMPFS_MAGIC;
  std::printf(
      "morvane-cli %s on generated dialogue: wall seconds, median (min to max) of %d runs,"
      " and MB/s of the row's input; peak RSS in MB, the largest of the runs; files in %s%s;"
      " %ld cores online, load average %s at the start; the processes are started by one of"
      " %.1f MB, the least a peak can show; grep with the %zu phrases of `morvane-cli table`\n",
      cli.c_str(), runs, dir.parent_path().c_str(), inMemory ? " (in memory)" : "",
      sysconf(_SC_NPROCESSORS_ONLN), LoadAverage().c_str(), launcher.ResidentBytes() / 1e6,
      phraseCount);

  // Per encoding, size, row label and core count.
  std::map<std::string, std::map<std::string, std::map<std::string, std::map<int, Figures>>>> all;
  struct Slower {
    std::string where;
    double ratio;
    bool beyondSpread;
  };
  std::vector<Slower> slower;

  for (const std::string& encoding : encodings) {
    const bool utf8 = encoding == "utf-8";
    const std::string base = DialogueBytes(kBaseUnits, utf8);
    std::vector<Size> measured;
    for (const Size& size : sizes) {
      const fs::path plain = dir / "plain.txt", packed = dir / "packed.txt", out = dir / "out.txt";
      {
        // Whole copies of the script, as near the size as they come; below
        // one copy, its lines up to the size.
        const std::size_t copies =
            static_cast<std::size_t>(size.bytes / static_cast<double>(base.size()) + 0.5);
        std::ofstream file(plain, std::ios::binary);
        for (std::size_t k = 0; k < copies; ++k) file << base;
        if (copies == 0) {
          const std::size_t lineEnd = base.rfind('\n', static_cast<std::size_t>(size.bytes));
          file << base.substr(0, lineEnd == std::string::npos ? base.find('\n') + 1 : lineEnd + 1);
        }
        if (!file.flush()) Fail("cannot write " + plain.string());
      }
      const std::vector<std::string> encodingArgs{"--encoding", encoding};
      auto toolArgs = [&](const std::string& pass, std::vector<std::string> files) {
        std::vector<std::string> args{cli, pass == "lossless" ? "compress" : pass};
        args.insert(args.end(), files.begin(), files.end());
        args.insert(args.end(), encodingArgs.begin(), encodingArgs.end());
        if (pass == "lossless") args.push_back("--lossless");
        return args;
      };
      // The outputs every way of running a pass must give, on every core
      // count: those of `-o` on the most cores.
      std::map<std::string, std::uint64_t> expected;
      launcher.Run({{{toolArgs("compress", {plain.string(), "-o", packed.string()}), {}}}, {}, {}},
                   cores.front());
      expected["compress"] = Digest(packed);
      for (const std::string& pass : {std::string("decompress"), std::string("lossless")}) {
        if (!Has(passes, pass)) continue;
        const fs::path& in = pass == "decompress" ? packed : plain;
        launcher.Run({{{toolArgs(pass, {in.string(), "-o", out.string()}), {}}}, {}, {}},
                     cores.front());
        expected[pass] = Digest(out);
      }
      const double plainBytes = FileBytes(plain), packedBytes = FileBytes(packed);

      std::vector<Row> rows;
      for (const std::string& pass : passes) {
        const fs::path& in = pass == "decompress" ? packed : plain;
        for (const std::string& mode : modes) {
          Row row;
          row.label = Quote(mode, pass);
          row.tool = true;
          row.pass = pass;
          row.mode = mode;
          row.inputBytes = FileBytes(in);
          row.expected = expected[pass];
          if (mode == "file") {
            row.job = {{{toolArgs(pass, {in.string(), "-o", out.string()}), {}}}, {}, {}};
          } else if (mode == "redirect") {
            row.job = {{{toolArgs(pass, {}), {}}}, in, out};
          } else {
            row.job = {
                {{{"cat", in.string()}, {}}, {toolArgs(pass, {}), {}}, {{"cat"}, {}}}, {}, out};
          }
          rows.push_back(row);
        }
      }
      const std::string cpLabel = "`cp FILE OUT`";
      const std::string grepLabel = "`LC_ALL=C grep -i -F -c -f phrases FILE`";
      const std::string floorLabel =
          "`morvane_widen_floor FILE` (read, widen to UTF-16, 8 threads)";
      auto baseline = [&](const std::string& label, Job job,
                          std::optional<std::uint64_t> output = std::nullopt) {
        Row row;
        row.label = label;
        row.job = std::move(job);
        row.inputBytes = plainBytes;
        row.expected = output;
        rows.push_back(row);
      };
      baseline(cpLabel, {{{{"cp", plain.string(), out.string()}, {}}}, {}, {}}, Digest(plain));
      baseline(grepLabel,
               {{{{"grep", "-i", "-F", "-c", "-f", (dir / "phrases.txt").string(), plain.string()},
                  {{"LC_ALL", "C"}}}},
                {},
                out});
      baseline(floorLabel, {{{{floor, plain.string(), encoding, "8"}, {}}}, {}, out});

      // The rows in turns, each run checked.
      auto& figures = all[encoding][size.name];
      std::map<std::string, std::uint64_t> firstOutput;
      for (int r = 0; r < runs; ++r) {
        for (const int count : cores) {
          for (const Row& row : rows) {
            fs::remove(out);
            WriteBack(dir);
            const Measure measure = launcher.Run(row.job, count);
            const std::uint64_t digest = Digest(out);
            const auto [first, inserted] = firstOutput.emplace(row.label, digest);
            if (row.expected ? digest != *row.expected : digest != first->second)
              Fail("a different output with taskset -c " + CoreSet(count) + " from " +
                   Describe(row.job));
            Figures& f = figures[row.label][count];
            f.inputBytes = row.inputBytes;
            f.seconds.push_back(measure.seconds);
            f.peakBytes = std::max(f.peakBytes, measure.peakBytes);
          }
        }
      }

      std::printf("\n### %s, %s: %.1f MB, compressed %.1f MB\n\n", encoding.c_str(),
                  size.name.c_str(), plainBytes / 1e6, packedBytes / 1e6);
      std::printf("| command |");
      for (const int count : cores)
        std::printf(" %d %s (`taskset -c %s`) |", count, count == 1 ? "core" : "cores",
                    CoreSet(count).c_str());
      std::printf(" peak RSS, MB (%s cores) |\n| --- |",
                  [&] {
                    std::string list;
                    for (const int count : cores)
                      list += (list.empty() ? "" : " / ") + std::to_string(count);
                    return list;
                  }()
                      .c_str());
      for (std::size_t c = 0; c <= cores.size(); ++c) std::printf(" --- |");
      std::printf("\n");
      for (const Row& row : rows) {
        std::printf("| %s |", row.label.c_str());
        std::string memory;
        for (const int count : cores) {
          const Figures& f = figures[row.label][count];
          std::printf(" %s (%s to %s), %.0f MB/s |", Seconds(f.Median()).c_str(),
                      Seconds(f.Min()).c_str(), Seconds(f.Max()).c_str(),
                      row.inputBytes / f.Median() / 1e6);
          memory += (memory.empty() ? "" : " / ") + Format("%.0f", f.peakBytes / 1e6);
        }
        std::printf(" %s (%.2fx the input) |\n", memory.c_str(),
                    figures[row.label][cores.front()].peakBytes / row.inputBytes);
      }

      // The ratios of wall times (medians): above 1, the row takes longer.
      auto median = [&](const std::string& label, int count) {
        return figures[label][count].Median();
      };
      const bool twoCores = Has(coreNames, "2");
      std::printf(
          "\nRatios of median wall times: against cp on as many cores; against grep, both"
          " on 2 cores; against the same pass's `-o` on as many cores; more cores against"
          " fewer (above 1: slower with more)\n\n");
      std::string coreList;
      for (const int count : cores)
        coreList += (coreList.empty() ? "" : " / ") + std::to_string(count);
      std::printf(
          "| command | against cp (%s cores) | against grep (2 cores) | against `-o` (%s"
          " cores) | more cores against fewer |\n| --- | --- | --- | --- | --- |\n",
          coreList.c_str(), coreList.c_str());
      for (const Row& row : rows) {
        std::string againstCp, againstFile, moreCores;
        for (const int count : cores) {
          const double t = median(row.label, count);
          againstCp += (againstCp.empty() ? "" : " / ") + Ratio(t / median(cpLabel, count));
          if (row.tool && Has(modes, "file")) {
            againstFile += (againstFile.empty() ? "" : " / ") +
                           Ratio(t / median(Quote("file", row.pass), count));
          }
        }
        // cp and grep run on one thread whatever the cores.
        const bool threaded = row.tool || row.label == floorLabel;
        for (std::size_t c = 0; threaded && c + 1 < cores.size(); ++c) {
          const Figures& more = figures[row.label][cores[c]];
          const Figures& fewer = figures[row.label][cores[c + 1]];
          const double ratio = more.Median() / fewer.Median();
          moreCores += (moreCores.empty() ? "" : ", ") + std::to_string(cores[c]) + " vs " +
                       std::to_string(cores[c + 1]) + ": " + Ratio(ratio);
          if (ratio > 1) {
            const bool beyond = runs > 1 && more.Min() > fewer.Max();
            moreCores += runs > 1 && !beyond ? " (slower, within the spread)" : " (slower)";
            slower.push_back({encoding + " " + size.name + " " + row.label + " " +
                                  std::to_string(cores[c]) + " cores against " +
                                  std::to_string(cores[c + 1]),
                              ratio, beyond});
          }
        }
        const std::string againstGrep =
            twoCores ? Ratio(median(row.label, 2) / median(grepLabel, 2)) : "";
        std::printf("| %s | %s | %s | %s | %s |\n", row.label.c_str(), againstCp.c_str(),
                    againstGrep.c_str(), againstFile.c_str(), moreCores.c_str());
      }

      // Per byte against the size measured before it (1 GB against 260 MB
      // in the full run): above 1, a byte costs more in the larger file.
      if (!measured.empty()) {
        const Size& smaller = measured.back();
        auto& before = all[encoding][smaller.name];
        std::printf(
            "\nPer byte, %s against %s: wall time and peak RSS (above 1: a byte costs more"
            " in the larger file)\n\n| command |",
            size.name.c_str(), smaller.name.c_str());
        for (const int count : cores)
          std::printf(" time, %d %s |", count, count == 1 ? "core" : "cores");
        std::printf(" peak RSS, %d cores |\n| --- |", cores.front());
        for (std::size_t c = 0; c <= cores.size(); ++c) std::printf(" --- |");
        std::printf("\n");
        for (const Row& row : rows) {
          const double grow = row.inputBytes / before[row.label][cores.front()].inputBytes;
          std::printf("| %s |", row.label.c_str());
          for (const int count : cores)
            std::printf(" %s |", Ratio(figures[row.label][count].Median() /
                                       before[row.label][count].Median() / grow)
                                     .c_str());
          std::printf(" %s |\n", Ratio(figures[row.label][cores.front()].peakBytes /
                                       before[row.label][cores.front()].peakBytes / grow)
                                     .c_str());
        }
      }
      measured.push_back(size);
      fs::remove(plain);
      fs::remove(packed);
      fs::remove(out);
    }
  }

  std::printf("\nLoad average %s at the end\n", LoadAverage().c_str());
  std::printf(
      "\nMore cores slower than fewer (medians): %zu time(s), %zu of them beyond the"
      " spread of the runs\n",
      slower.size(),
      static_cast<std::size_t>(std::count_if(slower.begin(), slower.end(),
                                             [](const Slower& s) { return s.beyondSpread; })));
  for (const Slower& s : slower)
    std::printf("- %s: %s%s\n", s.where.c_str(), Ratio(s.ratio).c_str(),
                s.beyondSpread ? ", beyond the spread" : "");
  fs::remove_all(dir);
  return 0;
}

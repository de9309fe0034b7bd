// A batch stopped by a signal at a named step of its commit (atomic_file.h):
// the tool's own run, in a child of this test that signals itself when the
// step comes, so that no timing decides where the signal lands.  A signal
// that a handler can catch leaves the batch untouched before its first
// target is replaced and whole after; SIGKILL leaves no temporary file at
// any step, a new target being linked in under its own name.
//
// A program of its own: the batch starts its threads in the child, which a
// process that had started them before the fork could not.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/command_line.h"
#include "cli/files/atomic_file.h"
#include "cli/files/signals.h"

namespace morvane::cli {
namespace {

namespace fs = std::filesystem;

// Each word alone compresses to a code; "there" keeps its last letter.
constexpr const char* kPlain = "while\nhere\r\nthere\rend";
constexpr const char* kCompressed = "[16 BE]\n[16 CA]\r\n[15 BE]e\r[16 74]";
constexpr int kFiles = 12;

// Where the child stops: at the `count`th step named `step`, by `signal`.
const char* stopStep = nullptr;
int stopsLeft = 0;
int stopSignal = 0;

void StopAtStep(const char* step) {
  if (std::strcmp(step, stopStep) == 0 && --stopsLeft == 0) raise(stopSignal);
}

enum class Targets { InPlace, OutputDir, OutputDirWithReport };

struct StepCase {
  std::string name;
  Targets targets;
  const char* step;
  int count;
  int signal;
  int replaced;  // how many targets hold the result afterwards
};

void PrintTo(const StepCase& c, std::ostream* out) {
  *out << c.name;
}

std::string FileName(int k) {
  return "script" + std::to_string(k) + ".txt";
}

class CommitStepTest : public ::testing::TestWithParam<StepCase> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "morvane-commit-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    work_ = pattern;
  }
  void TearDown() override { fs::remove_all(work_); }

  std::string Read(const fs::path& name) const {
    std::ifstream in(work_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(work_))
      names.insert(entry.path().lexically_relative(work_).string());
    return names;
  }

  // Runs the tool's command line in a child in the work folder; returns
  // the signal that ended it, or 0.
  int RunStopped(const std::vector<std::string>& args, const StepCase& c) const {
    const pid_t pid = fork();
    if (pid == 0) {
      // The signal acts as it would on the tool run from a shell.
      std::signal(c.signal, SIG_DFL);
      if (chdir(work_.c_str()) != 0) _exit(126);
      HandleSignals();
      stopStep = c.step;
      stopsLeft = c.count;
      stopSignal = c.signal;
      SetCommitStepHook(StopAtStep);
      std::vector<const char*> argv{"morvane-cli"};
      for (const std::string& arg : args) argv.push_back(arg.c_str());
      const CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
      std::ostringstream diagnostics;
      _exit(line.options ? cli::Run(*line.options, diagnostics) : 125);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the step never came: exit " << WEXITSTATUS(status);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

  fs::path work_;
};

TEST_P(CommitStepTest, LeavesTheBatchWholeOrUntouched) {
  const StepCase& c = GetParam();
  std::vector<std::string> args = {"compress"};
  std::set<std::string> files;
  if (c.targets == Targets::InPlace) {
    args.push_back("--in-place");
  } else {
    // The folder is there already: a folder that --output-dir makes stays
    // after a signal, empty.
    fs::create_directory(work_ / "out");
    args.insert(args.end(), {"--output-dir", "out"});
    files.insert("out");
  }
  if (c.targets == Targets::OutputDirWithReport) args.insert(args.end(), {"--report", "lines.csv"});
  for (int k = 0; k < kFiles; ++k) {
    std::ofstream(work_ / FileName(k), std::ios::binary) << kPlain;
    args.push_back(FileName(k));
    files.insert(FileName(k));
  }

  EXPECT_EQ(RunStopped(args, c), c.signal) << strsignal(c.signal);

  int replaced = 0;
  for (int k = 0; k < kFiles; ++k) {
    const fs::path target = c.targets == Targets::InPlace ? FileName(k) : "out/" + FileName(k);
    if (c.targets != Targets::InPlace) {
      EXPECT_EQ(Read(FileName(k)), kPlain);
    }
    if (!fs::exists(work_ / target)) continue;
    const std::string bytes = Read(target);
    if (bytes == kCompressed) {
      ++replaced;
      if (c.targets != Targets::InPlace) files.insert(target.string());
    } else {
      EXPECT_EQ(bytes, kPlain) << target;
    }
  }
  EXPECT_EQ(replaced, c.replaced);
  // The report is the batch's last file.
  if (c.targets == Targets::OutputDirWithReport && c.replaced == kFiles) files.insert("lines.csv");
  EXPECT_EQ(Files(), files);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, CommitStepTest,
    ::testing::Values(
        // Every file sealed and unnamed, none yet linked in.
        StepCase{"InterruptedBeforeTheFirstTarget", Targets::InPlace, "sealed", kFiles, SIGINT, 0},
        StepCase{"KilledBeforeTheFirstTarget", Targets::InPlace, "sealed", kFiles, SIGKILL, 0},
        StepCase{"KilledBeforeTheReport", Targets::OutputDirWithReport, "sealed", kFiles + 1,
                 SIGKILL, 0},
        // The first temporary file has its name, the rename is still to come.
        StepCase{"InterruptedAtTheFirstLink", Targets::InPlace, "linked", 1, SIGINT, kFiles},
        StepCase{"TerminatedAtTheFirstLink", Targets::InPlace, "linked", 1, SIGTERM, kFiles},
        StepCase{"InterruptedAtTheFirstTarget", Targets::InPlace, "committed", 1, SIGINT, kFiles},
        StepCase{"HungUpHalfWay", Targets::InPlace, "committed", kFiles / 2, SIGHUP, kFiles},
        StepCase{"TerminatedHalfWayThroughNewTargets", Targets::OutputDir, "committed", kFiles / 2,
                 SIGTERM, kFiles},
        StepCase{"TerminatedBeforeTheReport", Targets::OutputDirWithReport, "committed", kFiles,
                 SIGTERM, kFiles},
        // Nothing holds off SIGKILL: the targets replaced so far stay, and
        // no temporary file with them.
        StepCase{"KilledHalfWay", Targets::InPlace, "committed", kFiles / 2, SIGKILL, kFiles / 2},
        StepCase{"KilledHalfWayThroughNewTargets", Targets::OutputDir, "committed", kFiles / 2,
                 SIGKILL, kFiles / 2}),
    [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace morvane::cli

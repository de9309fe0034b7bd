// The fixture of morvane-cli's end-to-end tests: the real binary, run in a
// scratch directory, with standard input and output as a test needs them.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace morvane::cli::testing {

namespace fs = std::filesystem;

// What a usage error prints: its message and where to look for help.
inline std::string UsageError(const std::string& message,
                              const std::string& subcommand = "compress") {
  return "morvane-cli: " + message + "\nTry 'morvane-cli " +
         (subcommand.empty() ? "" : subcommand + " ") + "--help'.\n";
}

struct Outcome {
  int status = -1;  // the exit status, or -1 when a signal ended the run
  std::string out;
  std::string err;
};

// A limit the run is held to, as by ulimit.
struct Limit {
  int resource;
  rlim_t value;
};

// How the tool is started.
struct Launch {
  std::vector<std::string> args = {};
  std::string input = "";  // what standard input holds
  // Empty: a file that holds `input`; "|": a pipe that the test writes
  // `input` into; "terminal": a terminal of the test's, which gives the
  // tool no input; "closed": no standard input at all; else the path, in
  // the work folder, of a file to read.
  std::string standardInput = "";
  // Empty: a file of the test's that Outcome::out reads; ">>NAME": NAME in
  // the work folder, opened to append; "closed": no standard output at
  // all; "terminal": the test's terminal, which Outcome::out reads; else a
  // path to open as ">" would.
  std::string standardOutput = "";
  std::vector<Limit> limits = {};
};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "morvane-cli-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directory(work());
  }
  void TearDown() override {
    if (terminal_ >= 0) close(terminal_);
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }

  // The path of a terminal that passes bytes unchanged, the test holding its
  // other end.
  std::string Terminal() const {
    if (terminal_ < 0) {
      terminal_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      EXPECT_GE(terminal_, 0);
      EXPECT_EQ(grantpt(terminal_), 0);
      EXPECT_EQ(unlockpt(terminal_), 0);
      fcntl(terminal_, F_SETFL, O_NONBLOCK);
      const int side = open(ptsname(terminal_), O_RDWR | O_NOCTTY | O_CLOEXEC);
      termios raw{};
      tcgetattr(side, &raw);
      cfmakeraw(&raw);
      tcsetattr(side, TCSANOW, &raw);
      close(side);
    }
    return ptsname(terminal_);
  }
  // What the tool wrote to the terminal.
  std::string TerminalOutput() const {
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = read(terminal_, buffer, sizeof buffer)) > 0;)
      bytes.append(buffer, static_cast<std::size_t>(got));
    return bytes;
  }

  // The tool's working directory; the files a test makes live here.
  fs::path work() const { return root_ / "work"; }

  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(work() / name, std::ios::binary) << bytes;
  }
  std::string ReadFile(const fs::path& path) const {
    std::ifstream in(path.is_absolute() ? path : work() / path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Everything in the work folder, folders' contents as "folder/name".
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(work()))
      names.insert(entry.path().lexically_relative(work()).string());
    return names;
  }

  pid_t Start(const Launch& launch) const {
    // All the child needs is made before fork: it may only make system calls.
    std::ofstream(root_ / "stdin", std::ios::binary) << launch.input;
    const bool piped = launch.standardInput == "|";
    const bool unread = launch.standardInput.empty() || launch.standardInput == "closed";
    const std::string in = unread || piped ? (root_ / "stdin").string()
                           : launch.standardInput == "terminal"
                               ? Terminal()
                               : (work() / launch.standardInput).string();
    const bool appended = launch.standardOutput.starts_with(">>");
    const bool closed = launch.standardOutput == "closed";
    const std::string out = launch.standardOutput.empty() ? (root_ / "stdout").string()
                            : appended ? (work() / launch.standardOutput.substr(2)).string()
                            : launch.standardOutput == "terminal" ? Terminal()
                                                                  : launch.standardOutput;
    const std::string err = (root_ / "stderr").string();
    std::vector<char*> argv{const_cast<char*>(MORVANE_CLI_PATH)};
    for (const std::string& arg : launch.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int pipe[2] = {-1, -1};
    if (piped) {
      EXPECT_EQ(pipe2(pipe, O_CLOEXEC), 0);
    }

    const pid_t pid = fork();
    if (pid == 0) {
      bool ready = true;
      for (const Limit& limit : launch.limits) {
        const rlimit value{limit.value, limit.value};
        ready = ready && setrlimit(limit.resource, &value) == 0;
      }
      // Signals act as they would on the tool run from a shell.
      for (int signal = 1; signal < NSIG; ++signal) std::signal(signal, SIG_DFL);
      const int input = piped ? pipe[0] : open(in.c_str(), O_RDONLY | O_CLOEXEC);
      const int error = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      ready = ready && input >= 0 && error >= 0 && dup2(input, 0) >= 0 && dup2(error, 2) >= 0;
      if (launch.standardInput == "closed") close(0);
      if (closed) {
        close(1);
      } else {
        const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (appended ? O_APPEND : O_TRUNC);
        const int output = open(out.c_str(), flags, 0644);
        ready = ready && output >= 0 && dup2(output, 1) >= 0;
      }
      if (ready && chdir(work().c_str()) == 0) execv(MORVANE_CLI_PATH, argv.data());
      _exit(127);
    }
    EXPECT_GT(pid, 0);
    if (piped) {
      close(pipe[0]);
      // The tool may refuse before it reads; what it does not read is lost,
      // and the write then meets a closed pipe, which must not end the test.
      struct sigaction ignore = {}, previous = {};
      ignore.sa_handler = SIG_IGN;
      sigaction(SIGPIPE, &ignore, &previous);
      [[maybe_unused]] const ssize_t written =
          write(pipe[1], launch.input.data(), launch.input.size());
      sigaction(SIGPIPE, &previous, nullptr);
      close(pipe[1]);
    }
    return pid;
  }

  Outcome Wait(pid_t pid, int* signal = nullptr) const {
    int status = 0;
    waitpid(pid, &status, 0);
    if (signal != nullptr) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(root_ / "stdout"),
            ReadFile(root_ / "stderr")};
  }

  Outcome Run(const Launch& launch) const {
    Outcome outcome = Wait(Start(launch));
    if (launch.standardOutput == "terminal") outcome.out = TerminalOutput();
    return outcome;
  }

  Outcome Run(const std::vector<std::string>& args, const std::string& input = "",
              const std::string& standardOutput = "") const {
    return Run(Launch{args, input, "", standardOutput});
  }

  // Runs `args` with bad.txt holding `bytes` beside out.txt, and expects
  // a refusal that prints `err` and leaves both files as they were.
  void ExpectRefused(const std::vector<std::string>& args, const std::string& bytes,
                     const std::string& err) const {
    WriteFile("bad.txt", bytes);
    WriteFile("out.txt", "old");
    const Outcome refused = Run(args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, err);
    EXPECT_EQ(ReadFile("bad.txt"), bytes);
    EXPECT_EQ(ReadFile("out.txt"), "old");
    EXPECT_EQ(Files(), (std::set<std::string>{"bad.txt", "out.txt"}));
  }

 private:
  fs::path root_;
  mutable int terminal_ = -1;
};

}  // namespace morvane::cli::testing

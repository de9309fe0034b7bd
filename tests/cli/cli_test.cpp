// morvane-cli end to end: the real binary, run in a scratch directory.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsageLine =
    "Usage: morvane-cli compress|decompress [FILE] [-o OUT | --in-place]\n";

struct Outcome {
  int status = -1;  // the exit status, or -1 when a signal ended the run
  std::string out;
  std::string err;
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
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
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
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(work()))
      names.insert(entry.path().filename().string());
    return names;
  }

  pid_t Start(const std::vector<std::string>& args, const std::string& input,
              const std::string& standardOutput = "") const {
    std::ofstream(root_ / "stdin", std::ios::binary) << input;
    const std::string out = standardOutput.empty() ? (root_ / "stdout").string() : standardOutput;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (root_ / "stdin").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (root_ / "stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, work().c_str());
    std::vector<char*> argv{const_cast<char*>(MORVANE_CLI_PATH)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, MORVANE_CLI_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  Outcome Wait(pid_t pid) const {
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(root_ / "stdout"),
            ReadFile(root_ / "stderr")};
  }

  Outcome Run(const std::vector<std::string>& args, const std::string& input = "",
              const std::string& standardOutput = "") const {
    return Wait(Start(args, input, standardOutput));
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
};

// Each word alone compresses to a code; "there" keeps its last letter.
constexpr const char* kPlain = "while\nhere\r\nthere\rend";
constexpr const char* kCompressed = "[16 BE]\n[16 CA]\r\n[15 BE]e\r[16 74]";

TEST_F(CliTest, KeepsEachLineEndingAndTheByteOrderMark) {
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    std::string plain, compressed;
  } cases[] = {
      {kPlain, kCompressed},
      {bom + kPlain + "\n", bom + kCompressed + "\n"},
      {"while\r\n\r\nhere\r\n", "[16 BE]\r\n\r\n[16 CA]\r\n"},
      {"\n\nwhile\n", "\n\n[16 BE]\n"},
  };
  for (const auto& c : cases) {
    const Outcome compressed = Run({"compress"}, c.plain);
    EXPECT_EQ(compressed.status, 0) << compressed.err;
    EXPECT_EQ(compressed.out, c.compressed);
    const Outcome decompressed = Run({"decompress", "-", "-o", "-"}, compressed.out);
    EXPECT_EQ(decompressed.status, 0) << decompressed.err;
    EXPECT_EQ(decompressed.out, c.plain);
  }
}

TEST_F(CliTest, Windows1252EncodingReadsAndWritesOneBytePerCharacter) {
  const std::string plain = "caf\xE9 while\x85\n";
  const Outcome compressed = Run({"compress", "--encoding", "windows-1252"}, plain);
  EXPECT_EQ(compressed.status, 0) << compressed.err;
  EXPECT_EQ(compressed.out, "caf\xE9 [16 BE]\x85\n");
  // The same bytes read as UTF-8 are refused.
  EXPECT_EQ(Run({"compress"}, plain).status, 1);
}

TEST_F(CliTest, OutputFileIsCreatedAndInPlaceKeepsPermissions) {
  WriteFile("script.txt", kPlain);
  fs::permissions(work() / "script.txt", fs::perms(0640));

  const Outcome toFile = Run({"compress", "script.txt", "-o", "packed.txt"});
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(ReadFile("packed.txt"), kCompressed);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(fs::status(work() / "packed.txt").permissions(), fs::perms(0666 & ~mask));

  const Outcome inPlace = Run({"compress", "--in-place", "script.txt"});
  EXPECT_EQ(inPlace.status, 0) << inPlace.err;
  EXPECT_EQ(ReadFile("script.txt"), kCompressed);
  EXPECT_EQ(fs::status(work() / "script.txt").permissions(), fs::perms(0640));
  EXPECT_EQ(Files(), (std::set<std::string>{"script.txt", "packed.txt"}));
}

TEST_F(CliTest, InPlaceThroughASymbolicLinkRewritesTheFileItNames) {
  fs::create_directory(work() / "real");
  WriteFile("real/script.txt", kPlain);
  fs::create_symlink("real/script.txt", work() / "link.txt");
  EXPECT_EQ(Run({"compress", "--in-place", "link.txt"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(work() / "link.txt"));
  EXPECT_EQ(ReadFile("real/script.txt"), kCompressed);
}

TEST_F(CliTest, OutputNamedDevStdoutGoesThroughTheRedirectionNotOverIt) {
  const fs::path redirected = work() / "redirected.txt";
  WriteFile("redirected.txt", "");
  struct stat was {};
  stat(redirected.c_str(), &was);
  const Outcome run = Run({"compress", "-o", "/dev/stdout"}, kPlain, redirected.string());
  EXPECT_EQ(run.status, 0) << run.err;
  struct stat is {};
  stat(redirected.c_str(), &is);
  EXPECT_EQ(is.st_ino, was.st_ino);
  EXPECT_EQ(ReadFile("redirected.txt"), kCompressed);
  EXPECT_EQ(Files(), (std::set<std::string>{"redirected.txt"}));
}

TEST_F(CliTest, StatsReportCharactersCodesAndGameBytes) {
  const struct {
    std::string command, in, out, stats;
  } cases[] = {
      // Three codes of seven characters and two bytes each; the LF counts one.
      {"compress", "while here\nthere", "[16 BE][15 9A]\n[15 BE]e",
       "characters in:  16\ncharacters out: 23\ncodes written:  3\n"
       "game bytes in:  16\ngame bytes out: 8\n"},
      // The control code counts its three bytes and stays; CR LF counts two.
      {"decompress", "[16 BE]\r\n[1F 21 BE]", "while\r\n[1F 21 BE]",
       "characters in:  19\ncharacters out: 17\ncodes expanded: 1\n"
       "game bytes in:  7\ngame bytes out: 10\n"},
  };
  for (const auto& c : cases) {
    const Outcome run = Run({c.command, "--stats"}, c.in);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.stats);
  }
}

TEST_F(CliTest, RefusedInputLeavesEveryFileAsItWas) {
  const struct {
    std::string bytes;
    std::string message;  // after "morvane-cli: NAME:"
  } cases[] = {
      {"fine\nd\xC3\xA9j\xE0 vu\n", "2:4: invalid UTF-8: bytes E0\n"},
      {"fine\r\nab\xE2\x82", "2:3: invalid UTF-8: bytes E2 82\n"},
      {"\xEF\xBB\xBFwhile \xE2\x86\x92 here", "1:7: character U+2192 is not in Windows-1252\n"},
  };
  for (const auto& c : cases) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"compress", "bad.txt", "-o", "out.txt"},
          {"decompress", "--in-place", "bad.txt"}})
      ExpectRefused(args, c.bytes, "morvane-cli: bad.txt:" + c.message);
    const Outcome fromStandardInput = Run({"compress"}, c.bytes);
    EXPECT_EQ(fromStandardInput.status, 1);
    EXPECT_EQ(fromStandardInput.out, "");
    EXPECT_EQ(fromStandardInput.err, "morvane-cli: <stdin>:" + c.message);
  }
}

TEST_F(CliTest, LosslessCompressGivesTheTextBackAsWritten) {
  // The default pass ignores letter case: "MAN" and "Man" come back "man".
  const std::string plain = "MAN\nman\r\nMan";
  EXPECT_EQ(Run({"compress"}, plain).out, "[17 D2]\n[17 D2]\r\n[17 D2]");
  const Outcome compressed = Run({"compress", "--lossless", "--stats"}, plain);
  EXPECT_EQ(compressed.status, 0) << compressed.err;
  EXPECT_EQ(compressed.out, "MAN\n[17 D2]\r\n[17 B6]");
  EXPECT_EQ(compressed.err,
            "characters in:  12\ncharacters out: 20\ncodes written:  2\n"
            "game bytes in:  12\ngame bytes out: 10\n");
  EXPECT_EQ(Run({"decompress"}, compressed.out).out, plain);
}

TEST_F(CliTest, LosslessCompressRefusesATextThatHoldsACode) {
  const struct {
    std::string bytes;
    std::string message;  // after "morvane-cli: NAME:"
  } cases[] = {
      {"fine\nsee [15 1e] here", "2:5: \"[15 1e]\""},
      {"\xEF\xBB\xBF\xC3\xA9t\xC3\xA9 {15 1E]", "1:5: \"{15 1E]\""},
      {"x[\x11\x15 1E]", "1:2: \"[<U+0011><U+0015> 1E]\""},
  };
  for (const auto& c : cases)
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"compress", "--lossless", "bad.txt", "-o", "out.txt"},
          {"compress", "--lossless", "--in-place", "bad.txt"},
          {"compress", "--lossless", "--stats", "bad.txt"}})
      ExpectRefused(args, c.bytes,
                    "morvane-cli: bad.txt:" + c.message +
                        " reads as a code when decompressed, and no lossless form of "
                        "the text was found\n");
}

TEST_F(CliTest, UnreadableInputOrUnwritableOutputGivesTheSystemsReason) {
  WriteFile("script.txt", kPlain);
  fs::create_directory(work() / "folder");
  const struct {
    std::vector<std::string> args;
    std::string message;
    std::string standardOutput = "";  // empty: a file of the test's
  } cases[] = {
      {{"compress", "missing.txt", "-o", "out.txt"},
       "cannot read 'missing.txt': No such file or directory"},
      {{"compress", "folder"}, "cannot read 'folder': Is a directory"},
      {{"compress", "script.txt", "-o", "nowhere/out.txt"},
       "cannot write 'nowhere/out.txt': No such file or directory"},
      {{"compress", "script.txt", "-o", "folder"}, "cannot write 'folder': Is a directory"},
      {{"compress", "script.txt", "-o", "/dev/full"},
       "cannot write '/dev/full': No space left on device"},
      {{"compress", "script.txt"},
       "cannot write standard output: No space left on device",
       "/dev/full"},
  };
  for (const auto& c : cases) {
    const Outcome failed = Run(c.args, "", c.standardOutput);
    EXPECT_EQ(failed.status, 1) << c.message;
    EXPECT_EQ(failed.err, "morvane-cli: " + c.message + "\n");
    EXPECT_EQ(Files(), (std::set<std::string>{"script.txt", "folder"}));
    EXPECT_TRUE(fs::is_empty(work() / "folder"));
  }
}

TEST_F(CliTest, UsageErrorsExitTwoWithAUsageLineAndTouchNothing) {
  WriteFile("script.txt", kPlain);
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "A subcommand is required"},
      {{"squeeze", "script.txt"}, "A subcommand is required"},
      {{"compress", "--in-place"}, "--in-place needs a FILE to rewrite"},
      {{"compress", "-", "--in-place"}, "--in-place needs a FILE to rewrite"},
      {{"compress", "script.txt", "--in-place", "-o", "out.txt"}, "--output excludes --in-place"},
      {{"compress", "--encoding", "latin-1", "script.txt"},
       "--encoding: latin-1 not in {utf-8,windows-1252}"},
      {{"decompress", "script.txt", "more.txt"},
       "The following argument was not expected: more.txt"},
      {{"decompress", "--fast", "script.txt"}, "The following argument was not expected: --fast"},
      {{"decompress", "--lossless", "script.txt"},
       "The following argument was not expected: --lossless"},
  };
  for (const auto& c : cases) {
    const Outcome misused = Run(c.args);
    EXPECT_EQ(misused.status, 2) << c.message;
    EXPECT_EQ(misused.out, "");
    EXPECT_EQ(misused.err.substr(0, misused.err.find('\n')), "morvane-cli: " + c.message);
    EXPECT_NE(misused.err.find(kUsageLine), std::string::npos) << misused.err;
    EXPECT_EQ(ReadFile("script.txt"), kPlain);
    EXPECT_EQ(Files(), (std::set<std::string>{"script.txt"}));
  }
}

TEST_F(CliTest, HelpAndVersion) {
  const Outcome version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "morvane-cli " MORVANE_VERSION "\n");

  for (const char* command : {"compress", "decompress"}) {
    const Outcome help = Run({command, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const char* part : {"--in-place", "--encoding utf-8|windows-1252", "--stats", "Examples:"})
      EXPECT_NE(help.out.find(part), std::string::npos) << command << " " << part;
  }
}

TEST_F(CliTest, AStoppedRunLeavesNoTemporaryFile) {
  std::string script;
  while (script.size() < 2'000'000) script += "while here there, the world goes on\n";
  WriteFile("script.txt", script);
  const pid_t pid = Start({"compress", "script.txt", "-o", "out.txt"}, "");
  // The temporary file appears before the pass begins; stop the run then.
  bool seen = false;
  for (int wait = 0; wait < 2000 && !seen; ++wait) {
    for (const std::string& name : Files()) seen = seen || name.starts_with(".out.txt.");
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(seen);
  kill(pid, SIGTERM);
  EXPECT_EQ(Wait(pid).status, -1);
  EXPECT_EQ(Files(), (std::set<std::string>{"script.txt"}));
}

}  // namespace

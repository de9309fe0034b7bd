// morvane-cli.exe end to end as Windows runs it: standard streams in binary
// mode, names in UTF-16, the atomic write through the Windows API.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/files/api_failure.h"
#include "cli/files/wide_text.h"

namespace morvane::cli {
namespace {

namespace fs = std::filesystem;

// Each word alone compresses to a code; "there" keeps its last letter.
constexpr const char* kPlain = "while\nhere\r\nthere\rend";
// The line endings, LF, CR LF and a lone CR, stand in the same places as in the plain text, so one
// changed byte in any of them fails a comparison.
constexpr const char* kCompressed = "[16 BE]\n[16 CA]\r\n[15 BE]e\r[16 74]";

// The status stays 0 when the tool could not be started; Run() reports that as a test failure of
// its own, so a 0 here does not prove that the tool ran.
struct Outcome {
  DWORD status = 0;
  std::string out;
  std::string err;
};

// The tool is looked for relative to the test program's own file, not the current folder, so the
// tests can be started from anywhere. GetModuleFileNameW returns the length without the
// terminator, and resizing to it cuts the unused rest of the buffer.
fs::path ToolPath() {
  std::wstring self(MAX_PATH, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  return (fs::path(self).parent_path() / MORVANE_CLI_RELATIVE_PATH).lexically_normal();
}

class WindowsCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process number and the test's name keep tests that run at the same time out of each
    // other's folders.
    root_ = fs::temp_directory_path() /
            ("morvane-cli-test-" + std::to_string(GetCurrentProcessId()) + "-" + test->name());
    // A run that was killed never reached TearDown, and a later process can get the same number,
    // so leftovers go first.
    fs::remove_all(root_);
    fs::create_directories(work());
  }
  void TearDown() override { fs::remove_all(root_); }

  // The tool's working folder; the files a test makes live here.
  fs::path work() const { return root_ / "work"; }

  void WriteFile(const fs::path& name, const std::string& bytes) const {
    std::ofstream(work() / name, std::ios::binary) << bytes;
  }
  std::string ReadFile(const fs::path& name) const {
    std::ifstream in(work() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::set<std::wstring> Files(const fs::path& folder = {}) const {
    std::set<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(work() / folder))
      names.insert(entry.path().filename().wstring());
    return names;
  }

  // Runs the tool in the work folder with standard input, output and error
  // in files of the test's, read back byte for byte.
  // Through cmd.exe when `throughCmd`, as a build script runs it, the
  // arguments unquoted.
  Outcome Run(const std::vector<std::wstring>& arguments, const std::string& input = "",
              bool throughCmd = false) const {
    const fs::path in = root_ / "stdin";
    const fs::path out = root_ / "stdout";
    const fs::path err = root_ / "stderr";
    std::ofstream(in, std::ios::binary) << input;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    auto open = [&](const fs::path& path, DWORD access, DWORD disposition) {
      const HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ, &inherited,
                                        disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
      EXPECT_NE(handle, INVALID_HANDLE_VALUE) << path;
      return handle;
    };
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = open(in, GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = open(out, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = open(err, GENERIC_WRITE, CREATE_ALWAYS);

    const std::wstring tool = ToolPath().wstring();
    std::wstring commandLine = L"\"" + tool + L"\"";
    for (const std::wstring& argument : arguments)
      commandLine += throughCmd ? L" " + argument : L" \"" + argument + L"\"";
    // cmd /s /c takes what is inside the outer quotes as the command.
    if (throughCmd) commandLine = L"cmd.exe /s /c \"" + commandLine + L"\"";
    PROCESS_INFORMATION process{};
    Outcome outcome;
    if (CreateProcessW(throughCmd ? nullptr : tool.c_str(), commandLine.data(), nullptr, nullptr,
                       TRUE, 0, nullptr, work().c_str(), &startup, &process)) {
      WaitForSingleObject(process.hProcess, INFINITE);
      GetExitCodeProcess(process.hProcess, &outcome.status);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    } else {
      ADD_FAILURE() << "cannot start " << tool << ": " << SystemMessage(GetLastError());
    }
    for (const HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
      CloseHandle(handle);
    auto read = [](const fs::path& path) {
      std::ifstream stream(path, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(stream), {});
    };
    outcome.out = read(out);
    outcome.err = read(err);
    return outcome;
  }

  fs::path root_;
};

// Text mode would write each LF as CR LF and read each CR LF as LF.
TEST_F(WindowsCliTest, StandardInputAndOutputPassEveryLineEndingUnchanged) {
  // The last case adds a byte order mark, an empty line and the byte 1A, which text mode on
  // Windows takes for the end of the input.
  const struct {
    std::string plain, compressed;
  } cases[] = {
      {kPlain, kCompressed},
      {"while\nhere\n", "[16 BE]\n[16 CA]\n"},
      {"while\r\nhere\r\n", "[16 BE]\r\n[16 CA]\r\n"},
      {"while\rhere\r", "[16 BE]\r[16 CA]\r"},
      {"\xEF\xBB\xBFwhile\r\n\r\n\x1A\n", "\xEF\xBB\xBF[16 BE]\r\n\r\n\x1A\n"},
  };
  for (const auto& c : cases) {
    const Outcome compressed = Run({L"compress"}, c.plain);
    EXPECT_EQ(compressed.status, 0u) << compressed.err;
    EXPECT_EQ(compressed.out, c.compressed);
    // The tool's own output is the input here, so the pair is a true round trip. The first run
    // names no files at all, this one spells both streams as "-".
    const Outcome decompressed = Run({L"decompress", L"-", L"-o", L"-"}, compressed.out);
    EXPECT_EQ(decompressed.status, 0u) << decompressed.err;
    EXPECT_EQ(decompressed.out, c.plain);
  }
}

TEST_F(WindowsCliTest, UnicodeNamesAreReadWrittenAndNamedInMessages) {
  const std::wstring script = L"\u00F1and\u00FA.txt";  // ñandú.txt
  // A blank, a euro sign and a character beyond U+FFFF, which takes two UTF-16 units: a conversion
  // unit by unit would spoil it.
  const std::wstring packed = L"\u00F1and\u00FA \u20AC\U0001F600.cmp.txt";
  WriteFile(script, kPlain);
  const Outcome run = Run({L"compress", script, L"-o", packed});
  EXPECT_EQ(run.status, 0u) << run.err;
  EXPECT_EQ(ReadFile(packed), kCompressed);
  EXPECT_EQ(Files(), (std::set<std::wstring>{script, packed}));

  const Outcome missing = Run({L"compress", L"\u00E9t\u00E9.txt"});
  EXPECT_EQ(missing.status, 1u);
  EXPECT_EQ(missing.err, "morvane-cli: cannot read '\xC3\xA9t\xC3\xA9.txt': " +
                             SystemMessage(ERROR_FILE_NOT_FOUND) + "\n");
}

// --output-dir joins the folder and the input's name as UTF-16: through
// the ANSI code page ñandú.txt in dír would land in dÃ­r as Ã±andÃº.txt.
TEST_F(WindowsCliTest, OutputDirKeepsUnicodeNames) {
  const std::wstring script = L"\u00F1and\u00FA.txt";  // ñandú.txt
  fs::create_directory(work() / L"sub\u20AC");
  WriteFile(script, kPlain);
  WriteFile(fs::path(L"sub\u20AC") / script, kPlain);
  const struct {
    std::vector<std::wstring> arguments;
    fs::path target;  // where the output must be
    DWORD status;
    std::string err;
  } cases[] = {
      {{L"compress", L"--output-dir", L"d\u00EDr", script}, fs::path(L"d\u00EDr") / script, 0, ""},
      {{L"compress", L"--output-dir", L"d\u00EDr/m\u00E1s", L"sub\u20AC\\" + script},
       fs::path(L"d\u00EDr") / L"m\u00E1s" / script,
       0,
       ""},
      // The two outputs clash by their whole names, named in UTF-8.
      {{L"compress", L"--output-dir", L"\u00F3", script, L"sub\u20AC/" + script},
       fs::path(L"\u00F3"),
       2,
       "morvane-cli: '\xC3\xB1"
       "and\xC3\xBA.txt' and 'sub\xE2\x82\xAC/\xC3\xB1"
       "and\xC3\xBA.txt' would both be written to '\xC3\xB3\\\xC3\xB1"
       "and\xC3\xBA.txt'\n"},
  };
  for (const auto& c : cases) {
    const Outcome run = Run(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) {
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(ReadFile(c.target), kCompressed);
    } else {
      EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.err);
      EXPECT_FALSE(fs::exists(work() / c.target));
    }
  }
  EXPECT_EQ(Files(), (std::set<std::wstring>{script, L"sub\u20AC", L"d\u00EDr"}));
  EXPECT_EQ(ReadFile(script), kPlain);
}

TEST_F(WindowsCliTest, InPlaceKeepsTheAttributesAndSetsArchive) {
  const fs::path script = work() / "script.txt";
  WriteFile("script.txt", kPlain);
  // This call replaces the whole set of attributes, so it also clears the archive mark that a new
  // file gets. Finding the mark afterwards shows that the rewrite set it.
  SetFileAttributesW(script.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);

  const Outcome run = Run({L"compress", L"--in-place", L"script.txt"});
  EXPECT_EQ(run.status, 0u) << run.err;
  EXPECT_EQ(ReadFile("script.txt"), kCompressed);
  WIN32_FILE_ATTRIBUTE_DATA now{};
  ASSERT_TRUE(GetFileAttributesExW(script.c_str(), GetFileExInfoStandard, &now));
  // Only these four marks are compared, since others can depend on the volume. Read-only is among
  // them to show that it was not added.
  EXPECT_EQ(now.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY),
            DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE});
  EXPECT_EQ(Files(), (std::set<std::wstring>{L"script.txt"}));
}

TEST_F(WindowsCliTest, InPlaceThroughASymbolicLinkRewritesTheFileItNames) {
  WriteFile("script.txt", kPlain);
  const fs::path link = work() / "link.txt";
  // Windows lets only administrators, or developer mode, make one; Wine
  // says it made one and makes nothing.
  if (!CreateSymbolicLinkW(link.c_str(), L"script.txt", 0))
    GTEST_SKIP() << "no symbolic links here: " << SystemMessage(GetLastError());
  if (!fs::is_symlink(link)) GTEST_SKIP() << "no symbolic links here";
  const Outcome run = Run({L"compress", L"--in-place", L"link.txt"});
  EXPECT_EQ(run.status, 0u) << run.err;
  // GetFileAttributesW describes the link itself, not its target, so this shows that the link was
  // not replaced by an ordinary file.
  EXPECT_NE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  EXPECT_EQ(ReadFile("script.txt"), kCompressed);
  EXPECT_EQ(Files(), (std::set<std::wstring>{L"script.txt", L"link.txt"}));
}

TEST_F(WindowsCliTest, RefusedInputLeavesTheFileAsItWas) {
  // The first line is valid. In the second, d, é and j are columns 1 to 3, so E0 is at 2:4;
  // counted in bytes it would be 5, as é takes two. E0 opens a three-byte sequence, which the
  // blank after it breaks.
  const std::string bad = "fine\r\nd\xC3\xA9j\xE0 vu\r\n";
  WriteFile(L"\u00F1and\u00FA.txt", bad);
  for (const std::vector<std::wstring>& arguments :
       {std::vector<std::wstring>{L"compress", L"--in-place", L"\u00F1and\u00FA.txt"},
        {L"decompress", L"\u00F1and\u00FA.txt", L"-o", L"out.txt"}}) {
    const Outcome run = Run(arguments);
    EXPECT_EQ(run.status, 1u);
    EXPECT_EQ(run.out, "");
    // The literal is split because a hex escape takes in all hex digits that follow, and the "a"
    // of "and" is one.
    EXPECT_EQ(run.err,
              "morvane-cli: \xC3\xB1"
              "and\xC3\xBA.txt:2:4: invalid UTF-8: bytes E0\n");
    EXPECT_EQ(ReadFile(L"\u00F1and\u00FA.txt"), bad);
    EXPECT_EQ(Files(), (std::set<std::wstring>{L"\u00F1and\u00FA.txt"}));
  }
}

// cmd.exe passes wildcards on as they are written: the tool matches them,
// in FILEs only, in any part of the path, case-insensitively, leaving out
// names that start with a dot, sorted as a POSIX shell sorts them.  A
// pattern that matches nothing is refused as a missing file is.
TEST_F(WindowsCliTest, WildcardsInFilesAreMatchedByTheTool) {
  fs::create_directories(work() / "scripts");
  WriteFile("scripts/b.txt", "here\n");
  WriteFile("scripts/a.txt", "while\n");
  WriteFile("scripts/C.TXT", "there\n");
  WriteFile("scripts/d.dat", "end\n");
  WriteFile("scripts/.e.txt", "while\n");
  const struct {
    std::vector<std::wstring> arguments;
    DWORD status;
    std::string reported;  // the files the report names, in order; or the message
    std::set<std::wstring> written;
  } cases[] = {
      {{L"compress", L"scripts\\*.txt", L"--output-dir", L"packed", L"--report", L"lines.csv"},
       0,
       "scripts\\C.TXT scripts\\a.txt scripts\\b.txt ",
       {L"C.TXT", L"a.txt", L"b.txt"}},
      {{L"compress", L"scr?pts/?.*", L"--output-dir", L"packed", L"--report", L"lines.csv"},
       0,
       "scripts/C.TXT scripts/a.txt scripts/b.txt scripts/d.dat ",
       {L"C.TXT", L"a.txt", L"b.txt", L"d.dat"}},
      {{L"compress", L"s*\\*.DAT", L"-o", L"packed\\one.txt", L"--report", L"lines.csv"},
       0,
       "scripts\\d.dat ",
       {L"one.txt"}},
      {{L"compress", L"scripts\\a.txt", L"scripts\\*.doc", L"--output-dir", L"packed"},
       1,
       "morvane-cli: 'scripts\\*.doc' matches no file\n",
       {}},
  };
  for (const bool throughCmd : {false, true})
    for (const auto& c : cases) {
      fs::remove_all(work() / "packed");
      fs::remove(work() / "lines.csv");
      if (c.arguments[2] == L"-o") fs::create_directory(work() / "packed");
      const Outcome run = Run(c.arguments, "", throughCmd);
      EXPECT_EQ(run.status, c.status) << run.err << throughCmd;
      if (c.status != 0) {
        EXPECT_EQ(run.err, c.reported);
        EXPECT_FALSE(fs::exists(work() / "packed"));
        continue;
      }
      EXPECT_EQ(run.err, "");
      std::string reported;
      std::istringstream lines(ReadFile("lines.csv"));
      std::string line;
      for (std::getline(lines, line); std::getline(lines, line);) {
        const std::string file = line.substr(0, line.find(','));
        if (!reported.ends_with(file + " ")) reported += file + " ";
      }
      EXPECT_EQ(reported, c.reported) << throughCmd;
      EXPECT_EQ(Files("packed"), c.written);
      if (c.written.contains(L"one.txt")) {
        EXPECT_EQ(ReadFile("packed/one.txt"), "[16 74]\n");
      }
    }
}

// A tree below --output-dir, its folders named in full Unicode, the paths
// written with Windows' separator.
TEST_F(WindowsCliTest, RecursiveKeepsTheTreeBelowTheOutputFolder) {
  const std::wstring folder = L"sc\u00E8nes";  // scènes
  fs::create_directories(work() / L"scripts" / folder);
  WriteFile(L"scripts/b.txt", "here\n");
  WriteFile(fs::path(L"scripts") / folder / L"\u00F1and\u00FA.txt", "while\n");
  const Outcome run =
      Run({L"compress", L"-r", L"scripts", L"--output-dir", L"packed", L"--report", L"lines.csv"});
  EXPECT_EQ(run.status, 0u) << run.err;
  EXPECT_EQ(ReadFile("packed/b.txt"), "[16 CA]\n");
  EXPECT_EQ(ReadFile(fs::path(L"packed") / folder / L"\u00F1and\u00FA.txt"), "[16 BE]\n");
  EXPECT_EQ(Files("packed"), (std::set<std::wstring>{L"b.txt", folder}));
  EXPECT_NE(ReadFile("lines.csv")
                .find("scripts\\sc\xC3\xA8"
                      "nes\\\xC3\xB1"
                      "and\xC3\xBA.txt,"),
            std::string::npos)
      << ReadFile("lines.csv");

  // A file named in full on its own goes under its last name.
  const fs::path script = fs::path(L"scripts") / folder / L"\u00F1and\u00FA.txt";
  const Outcome flat = Run({L"compress", script.wstring(), L"--output-dir", L"flat"});
  EXPECT_EQ(flat.status, 0u) << flat.err;
  EXPECT_EQ(Files("flat"), (std::set<std::wstring>{L"\u00F1and\u00FA.txt"}));
}

// A program that holds the file open and lets nobody delete it, as most
// editors do, and a file marked read-only: the system's reason, and
// nothing changed.
TEST_F(WindowsCliTest, ATargetThatCannotBeReplacedIsReportedAndKept) {
  WriteFile("script.txt", kPlain);
  WriteFile("held.txt", "held");
  WriteFile("locked.txt", "locked");
  SetFileAttributesW((work() / "locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  // Reading and writing are shared but deleting is not, so writing into the file would be allowed
  // and only replacing it fails.
  const HANDLE held =
      CreateFileW((work() / "held.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const struct {
    std::vector<std::wstring> arguments;
    std::string message;
  } cases[] = {
      {{L"compress", L"script.txt", L"-o", L"held.txt"},
       "cannot write 'held.txt': " + SystemMessage(ERROR_SHARING_VIOLATION)},
      {{L"compress", L"--in-place", L"locked.txt"},
       "cannot write 'locked.txt': " + SystemMessage(ERROR_ACCESS_DENIED)},
  };
  for (const auto& c : cases) {
    const Outcome run = Run(c.arguments);
    EXPECT_EQ(run.status, 1u);
    EXPECT_EQ(run.err, "morvane-cli: " + c.message + "\n");
  }
  CloseHandle(held);
  EXPECT_EQ(ReadFile("held.txt"), "held");
  EXPECT_EQ(ReadFile("locked.txt"), "locked");
  EXPECT_EQ(Files(), (std::set<std::wstring>{L"script.txt", L"held.txt", L"locked.txt"}));
  // DeleteFileW refuses a read-only file, so the mark comes off before TearDown removes the
  // folder.
  SetFileAttributesW((work() / "locked.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// train names its files as the other commands do, and its table is taken
// by them; the table may not take the place of its script under another
// spelling of its name.
TEST_F(WindowsCliTest, TrainWritesATableUnderAUnicodeNameThatCompressTakes) {
  const std::wstring script = L"\u00F1and\u00FA.txt";       // ñandú.txt
  const std::wstring table = L"\u00F1and\u00FA \u20AC.tbl";  // ñandú €.tbl
  std::string text;
  for (int k = 0; k < 200; ++k) text += k % 2 ? "@vrask quimtel zorbax!\r\n" : "@thlyp ogmundir!\r\n";
  WriteFile(script, text);
  const Outcome trained = Run({L"train", script, L"-o", table});
  EXPECT_EQ(trained.status, 0u) << trained.err;
  EXPECT_NE(trained.out.find("trained table saving:"), std::string::npos) << trained.out;
  const Outcome packed = Run({L"compress", L"--table", table, script});
  EXPECT_EQ(packed.status, 0u) << packed.err;
  // Each line gives way to a code or two, of seven characters each.
  EXPECT_LT(packed.out.size(), text.size() * 2 / 3);
  EXPECT_TRUE(packed.out.starts_with("[15 ")) << packed.out.substr(0, 40);
  const Outcome over = Run({L"train", script, L"-o", L"\u00D1AND\u00DA.TXT"});
  EXPECT_EQ(over.status, 2u);
  EXPECT_EQ(ReadFile(script), text);
}

}  // namespace
}  // namespace morvane::cli

// morvane-cli end to end: the real binary, run in a scratch directory.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "cli_fixture.h"
#include "coding/passes.h"
#include "support/dialogue_text.h"
#include "test_machine.h"
#include "text/utf8.h"

namespace {

namespace fs = std::filesystem;
using namespace morvane::cli::testing;

// Each word alone compresses to a code; "there" keeps its last letter.
constexpr const char* kPlain = "while\nhere\r\nthere\rend";
// The lines of kPlain end in LF, CR LF, a lone CR and nothing, so one text covers each ending. The
// "e" after the third code is the last letter of "there", which that code does not cover.
constexpr const char* kCompressed = "[16 BE]\n[16 CA]\r\n[15 BE]e\r[16 74]";

// Takes each text through compress and back. A line's ending and a leading byte order mark must
// pass through both runs untouched, and the mark must not keep the first word from matching.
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
    // Names standard input and output as "-", where the compress run above left both to the
    // default; the two forms have to do the same.
    const Outcome decompressed = Run({"decompress", "-", "-o", "-"}, compressed.out);
    EXPECT_EQ(decompressed.status, 0) << decompressed.err;
    EXPECT_EQ(decompressed.out, c.plain);
  }
}

TEST_F(CliTest, Windows1252EncodingReadsAndWritesOneBytePerCharacter) {
  // E9 and 85 are one character each in Windows-1252. In UTF-8, E9 opens a sequence of three
  // bytes, which the blank after it cannot continue, so the default encoding has to refuse the
  // same text.
  const std::string plain = "caf\xE9 while\x85\n";
  const Outcome compressed = Run({"compress", "--encoding", "windows-1252"}, plain);
  EXPECT_EQ(compressed.status, 0) << compressed.err;
  EXPECT_EQ(compressed.out, "caf\xE9 [16 BE]\x85\n");
  // The same bytes read as UTF-8 are refused.
  EXPECT_EQ(Run({"compress"}, plain).status, 1);
}

TEST_F(CliTest, OutputFileIsCreatedAndInPlaceKeepsPermissions) {
  WriteFile("script.txt", kPlain);
  // A mode without rights for others differs from what a new file gets under a common umask, so
  // permissions lost in the rewrite would show.
  fs::permissions(work() / "script.txt", fs::perms(0640));

  const Outcome toFile = Run({"compress", "script.txt", "-o", "packed.txt"});
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(ReadFile("packed.txt"), kCompressed);
  // umask can be read only by setting it, so it is set to 0 and put back at once. With a umask of
  // 022 a new file is expected to be 0666 without 022, which is 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(fs::status(work() / "packed.txt").permissions(), fs::perms(0666 & ~mask));

  const Outcome inPlace = Run({"compress", "--in-place", "script.txt"});
  EXPECT_EQ(inPlace.status, 0) << inPlace.err;
  EXPECT_EQ(ReadFile("script.txt"), kCompressed);
  EXPECT_EQ(fs::status(work() / "script.txt").permissions(), fs::perms(0640));
  // Both ways of writing have to leave nothing beside the two files.
  EXPECT_EQ(Files(), (std::set<std::string>{"script.txt", "packed.txt"}));
}

TEST_F(CliTest, InPlaceThroughASymbolicLinkRewritesTheFileItNames) {
  fs::create_directory(work() / "real");
  WriteFile("real/script.txt", kPlain);
  // The link's text is relative to the folder the link is in, so following it leads to
  // real/script.txt.
  fs::create_symlink("real/script.txt", work() / "link.txt");
  EXPECT_EQ(Run({"compress", "--in-place", "link.txt"}).status, 0);
  // Renaming a new file over the name given would turn the link into a plain file and leave the
  // script itself uncompressed.
  EXPECT_TRUE(fs::is_symlink(work() / "link.txt"));
  EXPECT_EQ(ReadFile("real/script.txt"), kCompressed);
}

TEST_F(CliTest, OutputNamedDevStdoutGoesThroughTheRedirectionNotOverIt) {
  const fs::path redirected = work() / "redirected.txt";
  WriteFile("redirected.txt", "");
  // The inode number is kept to tell writing through the open stream from putting a new file in
  // its place; after a rename the name would lead to another inode.
  struct stat was {};
  stat(redirected.c_str(), &was);
  // The path is absolute because the child opens its standard output before it moves into the work
  // folder.
  const Outcome run = Run({"compress", "-o", "/dev/stdout"}, kPlain, redirected.string());
  EXPECT_EQ(run.status, 0) << run.err;
  struct stat is {};
  stat(redirected.c_str(), &is);
  EXPECT_EQ(is.st_ino, was.st_ino);
  EXPECT_EQ(ReadFile("redirected.txt"), kCompressed);
  EXPECT_EQ(Files(), (std::set<std::string>{"redirected.txt"}));
}

// In the first case, 10 characters, the LF and 5 more make 16. Written out, three codes of 7
// characters, the LF and the "e" make 23, which count 3 * 2 + 1 + 1 = 8 game bytes. In the second,
// 7 + 2 + 10 = 19 characters become 5 + 2 + 10 = 17, while the bytes go from 2 + 2 + 3 = 7 to 5 +
// 2 + 3 = 10, a growth of 3 in 7 or 42.9%.
TEST_F(CliTest, StatsReportCharactersCodesAndGameBytes) {
  const struct {
    std::string command, in, out, stats;
  } cases[] = {
      // Three codes of seven characters and two bytes each; the LF counts one.
      {"compress", "while here\nthere", "[16 BE][15 9A]\n[15 BE]e",
       "characters in:  16\ncharacters out: 23\ncodes written:  3\n"
       "game bytes in:  16\ngame bytes out: 8\nsaving:         8 bytes (50.0%)\n"
       "--lossless out: 8 game bytes, saving 8 bytes (50.0%)\n"},
      // The control code counts its three bytes and stays; CR LF counts two.
      {"decompress", "[16 BE]\r\n[1F 21 BE]", "while\r\n[1F 21 BE]",
       "characters in:  19\ncharacters out: 17\ncodes expanded: 1\n"
       "game bytes in:  7\ngame bytes out: 10\ngrowth:         3 bytes (42.9%)\n"},
  };
  for (const auto& c : cases) {
    const Outcome run = Run({c.command, "--stats"}, c.in);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.stats);
  }
}

// Columns count characters from 1, not bytes. In "d\xC3\xA9j" the accented letter takes two bytes,
// yet the bad byte after the "j" is at column 4. The second text ends inside a sequence, and both
// of its bytes are named. In the third the byte order mark is not counted, so the arrow after
// "while " is at column 7.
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
    // Without a file name the message calls the input <stdin>; the position and the reason stay
    // the same.
    const Outcome fromStandardInput = Run({"compress"}, c.bytes);
    EXPECT_EQ(fromStandardInput.status, 1);
    EXPECT_EQ(fromStandardInput.out, "");
    EXPECT_EQ(fromStandardInput.err, "morvane-cli: <stdin>:" + c.message);
  }
}

// What a Windows editor saves as "Unicode", and a program: loose matching
// would take their NULs for blanks, so they are refused in either encoding,
// read from a file or from a pipe.
TEST_F(CliTest, Utf16AndBinaryFilesAreRefusedInEitherEncoding) {
  // Puts a zero byte after each ASCII character, which is its UTF-16 little-endian form. The
  // big-endian case below drops the first byte, so that each zero then comes before its letter.
  auto utf16le = [](std::string_view ascii) {
    std::string bytes;
    for (const char c : ascii) bytes.append({c, '\0'});
    return bytes;
  };
  const std::string nul = "NUL character: this looks like UTF-16 or a binary file\n";
  const std::string mark =
      "UTF-16 byte order mark: convert the file to UTF-8 first, e.g. iconv -f UTF-16 -t UTF-8\n";
  // The position is that of the first NUL, or 1:1 for a byte order mark. In "w\0h\0" the NUL is
  // the second character, 1:2. The program's header has seven bytes before its first NUL, so 1:8,
  // and its length is given because a literal would otherwise end there. "here there " is 11
  // characters, so the NUL after it is at 2:12.
  const struct {
    std::string bytes;
    std::string message;  // after "morvane-cli: NAME:"
  } cases[] = {
      {utf16le("while here\r\nthere"), "1:2: " + nul},
      {"\xFF\xFE" + utf16le("while here"), "1:1: " + mark},
      {"\xFE\xFF" + utf16le("while here").substr(1) + '\0', "1:1: " + mark},
      {std::string("\x7F"
                   "ELF\x02\x01\x01\0\0\0",
                   10),
       "1:8: " + nul},
      {"while\nhere there " + std::string(1, '\0') + " end\n", "2:12: " + nul},
  };
  // Each text is tried in both encodings and in two ways: compressed from a file to a file, and
  // decompressed from a pipe, whose size cannot be known beforehand.
  for (const auto& c : cases)
    for (const std::vector<std::string>& encoding :
         {std::vector<std::string>{}, {"--encoding", "windows-1252"}}) {
      std::vector<std::string> args = {"compress", "bad.txt", "-o", "out.txt"};
      args.insert(args.end(), encoding.begin(), encoding.end());
      ExpectRefused(args, c.bytes, "morvane-cli: bad.txt:" + c.message);
      std::vector<std::string> piped = {"decompress"};
      piped.insert(piped.end(), encoding.begin(), encoding.end());
      // The tool may refuse before it has read the whole pipe, which Start allows for.
      const Outcome fromPipe = Run(Launch{piped, c.bytes, "|"});
      EXPECT_EQ(fromPipe.status, 1);
      EXPECT_EQ(fromPipe.out, "");
      EXPECT_EQ(fromPipe.err, "morvane-cli: <stdin>:" + c.message);
    }
}

// "MAN" has no code that gives it back in capitals, so it stays as written, while "man" and "Man"
// get different codes. The counts follow: 3 + 1 + 3 + 2 + 3 = 12 characters in, 3 + 1 + 7 + 2 + 7
// = 20 out, and 3 + 1 + 2 + 2 + 2 = 10 game bytes out. The line that names the lossless size is
// not printed, since the run itself is lossless.
TEST_F(CliTest, LosslessCompressGivesTheTextBackAsWritten) {
  // The default pass ignores letter case: "MAN" and "Man" come back "man".
  const std::string plain = "MAN\nman\r\nMan";
  EXPECT_EQ(Run({"compress"}, plain).out, "[17 D2]\n[17 D2]\r\n[17 D2]");
  const Outcome compressed = Run({"compress", "--lossless", "--stats"}, plain);
  EXPECT_EQ(compressed.status, 0) << compressed.err;
  EXPECT_EQ(compressed.out, "MAN\n[17 D2]\r\n[17 B6]");
  EXPECT_EQ(compressed.err,
            "characters in:  12\ncharacters out: 20\ncodes written:  2\n"
            "game bytes in:  12\ngame bytes out: 10\nsaving:         2 bytes (16.7%)\n");
  // Decompressing has to give back the very bytes, capitals and line endings included.
  EXPECT_EQ(Run({"decompress"}, compressed.out).out, plain);
}

// A text that already holds something decompress reads as a code would come back as another text,
// so the lossless pass has to refuse it. The samples show that a small letter in the code, an
// opening brace or control characters among its digits do not keep it from being read so. Control
// characters are shown by number in the message.
TEST_F(CliTest, LosslessCompressRefusesATextThatHoldsACode) {
  const struct {
    std::string bytes;
    std::string message;  // after "morvane-cli: NAME:"
  } cases[] = {
      {"fine\nsee [15 1e] here", "2:5: \"[15 1e]\""},
      {"\xEF\xBB\xBF\xC3\xA9t\xC3\xA9 {15 1E]", "1:5: \"{15 1E]\""},
      {"x[\x11\x15 1E]", "1:2: \"[<U+0011><U+0015> 1E]\""},
  };
  // Each text is refused alike for an output file, for --in-place and for standard output with
  // --stats, where neither a result nor statistics may appear.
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

// The reason after the name is the system's own text for the error. Writes to /dev/full fail with
// "No space left on device", so a full disk can be tried both as a named output and as the
// standard output.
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
    // A run that fails has to remove what it began: neither out.txt nor a temporary file may be
    // left.
    EXPECT_EQ(Files(), (std::set<std::string>{"script.txt", "folder"}));
    EXPECT_TRUE(fs::is_empty(work() / "folder"));
  }
}

// Every usage error in the tool's own words, on one line, then where its
// help is: the subcommand's, or the program's before one.
TEST_F(CliTest, UsageErrorsExitTwoWithOneLineAndWhereTheHelpIsAndTouchNothing) {
  WriteFile("script.txt", kPlain);
  fs::create_directory(work() / "folder");
  // Each row is a command line and the message expected of it, without the program's name in front
  // and the hint about help after it, which UsageError adds.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "a subcommand is needed: compress, decompress, check, table or train"},
      {{"squeeze", "script.txt"},
       "'squeeze' is not a subcommand; the subcommands are compress, decompress, check, table "
       "and train"},
      {{"-q"}, "-q goes after a subcommand (check)"},
      {{"-z"}, "unknown option '-z'"},
      {{"--threads", "2", "check"},
       "--threads goes after a subcommand (compress, decompress, check or train)"},
      {{"compress", "-q", "script.txt"}, "-q is for check only"},
      {{"compress", "--fast", "script.txt"}, "unknown option '--fast'"},
      {{"compress", "-rq", "script.txt"}, "-q is for check only"},
      {{"compress", "-rz", "script.txt"}, "unknown option '-z'"},
      {{"decompress", "--lossless", "script.txt"}, "--lossless is for compress and train only"},
      {{"check", "script.txt", "-o", "out.txt"}, "-o is for compress, decompress, table and train only"},
      {{"check", "--stats", "script.txt"}, "--stats is for compress and decompress only"},
      {{"table", "--threads", "2"}, "--threads is for compress, decompress, check and train only"},
      {{"compress", "--format", "tsv"}, "--format is for table only"},
      {{"compress", "--version"}, "--version goes before any subcommand"},
      {{"table", "script.txt"}, "table reads no FILE: 'script.txt'"},
      {{"compress", "--in-place=.bak", "script.txt"}, "--in-place takes no value"},
      {{"compress", "script.txt", "-o"}, "-o needs a value: OUT"},
      {{"compress", "script.txt", "--output-dir", "--in-place"}, "--output-dir needs a value: DIR"},
      {{"compress", "--encoding"}, "--encoding needs a value: utf-8 or windows-1252"},
      {{"compress", "script.txt", "-o", "a.txt", "--output", "b.txt"}, "--output is given twice"},
      {{"compress", "--in-place"}, "--in-place needs a FILE to rewrite"},
      {{"compress", "-", "--in-place"}, "--in-place needs a FILE to rewrite"},
      {{"compress", "script.txt", "--in-place", "-o", "out.txt"},
       "--in-place and -o cannot be given together"},
      {{"compress", "script.txt", "--output-dir", "out", "--in-place"},
       "--output-dir and --in-place cannot be given together"},
      {{"compress", "--encoding", "latin-1", "script.txt"},
       "--encoding: ISO-8859-1 differs from Windows-1252 in 0x80-0x9F; use windows-1252"},
      {{"compress", "--encoding=ISO-8859-1", "script.txt"},
       "--encoding: ISO-8859-1 differs from Windows-1252 in 0x80-0x9F; use windows-1252"},
      {{"compress", "--encoding", "utf-16le", "script.txt"},
       "--encoding: UTF-16 is not read here; convert the file to UTF-8 first, e.g. iconv -f "
       "UTF-16 -t UTF-8"},
      {{"compress", "--encoding", "koi8-r", "script.txt"},
       "--encoding: unknown encoding 'koi8-r'; use utf-8 or windows-1252"},
      {{"compress", "--threads", "many", "script.txt"},
       "--threads: 'many' is not a number from 1 to 1024"},
      {{"compress", "--threads", "-1", "script.txt"},
       "--threads: '-1' is not a number from 1 to 1024"},
      {{"compress", "--stats=xml", "script.txt"}, "--stats: only json can follow --stats="},
      {{"decompress", "script.txt", "more.txt"}, "several FILEs need --in-place or --output-dir"},
      {{"compress", "folder"}, "'folder' is a folder; -r takes the files in it"},
      {{"compress", "-r", "folder"},
       "the files of the folder 'folder' need --in-place or --output-dir"},
      {{"compress", "-r", "folder", "-o", "out.txt"},
       "the files of the folder 'folder' need --in-place or --output-dir"},
      {{"check", "folder"}, "'folder' is a folder; -r takes the files in it"},
      {{"train", "script.txt", "--rows", "0"}, "--rows: '0' is not a number from 1 to 768"},
      {{"train", "script.txt", "--rows", "769"}, "--rows: '769' is not a number from 1 to 768"},
      {{"train", "script.txt", "--rows", "many"}, "--rows: 'many' is not a number from 1 to 768"},
      {{"train", "script.txt", "--max-chars", "2"},
       "--max-chars: '2' is not a number of 3 or more"},
      {{"train", "script.txt", "-o", "./script.txt"},
       "'./script.txt' is also an input; the table cannot take its place"},
      {{"train", "a.txt", "--test", "script.txt", "-o", "script.txt"},
       "'script.txt' is also an input; the table cannot take its place"},
  };
  for (const auto& c : cases) {
    const Outcome misused = Run(c.args);
    EXPECT_EQ(misused.status, 2) << c.message;
    EXPECT_EQ(misused.out, "");
    // Works out whose help the message points to. With no arguments, an option first or the
    // unknown "squeeze", it is the program's; otherwise it is that of the subcommand named first.
    // So "-q" alone expects "morvane-cli --help", and "compress -q" expects "morvane-cli compress
    // --help".
    const std::string subcommand =
        !c.args.empty() && !c.args[0].starts_with('-') && c.args[0] != "squeeze" ? c.args[0] : "";
    EXPECT_EQ(misused.err, UsageError(c.message, subcommand));
    EXPECT_EQ(ReadFile("script.txt"), kPlain);
    // Several rows name an output, so this shows that a mistake in the arguments is found before
    // any file or folder is made.
    EXPECT_EQ(Files(), (std::set<std::string>{"script.txt", "folder"}));
  }
  // The other names of the encodings, in any case, and a help asked for
  // among mistakes.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"compress", "--encoding", "CP1252", "script.txt"},
        {"compress", "--encoding=Windows1252", "script.txt"},
        {"compress", "--encoding", "utf8", "script.txt"},
        {"compress", "--fast", "--help"}}) {
    const Outcome run = Run(args);
    EXPECT_EQ(run.status, 0) << args[2] << run.err;
    EXPECT_EQ(run.err, "");
  }
  // One byte in and the same byte out shows that the short name really selects Windows-1252; read
  // as UTF-8, the lone E9 would be refused.
  EXPECT_EQ(Run({"compress", "--encoding", "cp1252"}, "caf\xE9").out, "caf\xE9");
}

TEST_F(CliTest, HelpAndVersion) {
  const Outcome version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  // MORVANE_VERSION is joined to its neighbours by the compiler, so the build has to define it as
  // a string literal.
  EXPECT_EQ(version.out, "morvane-cli " MORVANE_VERSION "\n");

  for (const char* command : {"compress", "decompress"}) {
    const Outcome help = Run({command, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const char* part : {"--in-place", "--encoding utf-8|windows-1252", "--stats", "Examples:"})
      EXPECT_NE(help.out.find(part), std::string::npos) << command << " " << part;
  }
}

// One case of the tool's worst days: how it is started, and what it must
// leave: its exit status and message, the target's bytes and permissions,
// and nothing else in the work folder.
struct EdgeCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores, and no
  // two cases may share it.
  std::string name;
  // Makes the case's files in the work folder.  Returns why the case cannot
  // run on this machine, or "".
  std::function<std::string(const fs::path& work)> prepare;
  // Paths in here are relative to the work folder, except the standard output's, which is opened
  // as it is given unless it starts with ">>".
  Launch launch;
  int status;
  std::string err;
  std::string target;                // in the work folder; empty: none
  std::optional<std::string> bytes;  // the target's; unset: there is none
  // Looked at only when the target is expected and found, so the cases without one give 0.
  mode_t mode;
  // The whole listing of the work folder, with what its folders hold, so that any temporary file
  // left fails the case.
  std::set<std::string> files;
  std::function<void(const fs::path& work)> check = nullptr;  // anything more
  std::string out = "";                                       // what standard output shows
};

// GoogleTest finds this by the argument's type and prints the name with a failing test, in place
// of the raw bytes of the structure.
void PrintTo(const EdgeCase& c, std::ostream* out) {
  *out << c.name;
}

// Joins the fixture that runs the tool with the parameter, so that one test body serves every case
// in the list.
class CliEdgeTest : public CliTest, public ::testing::WithParamInterface<EdgeCase> {};

// Makes the case's files, runs the tool, then looks at the exit status and both streams, the
// target, the whole folder and last the case's own check. A case that cannot run here is skipped
// before the tool is started.
TEST_P(CliEdgeTest, EndsAsItShould) {
  const EdgeCase& c = GetParam();
  if (const std::string why = c.prepare(work()); !why.empty()) GTEST_SKIP() << why;
  const Outcome run = Run(c.launch);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.out, c.out);
  if (!c.target.empty()) {
    struct stat target {};
    // stat follows links, so a target that is a loop of links counts as not there, as the case
    // with such a loop expects, although the links themselves are in the listing.
    const bool exists = stat((work() / c.target).c_str(), &target) == 0;
    EXPECT_EQ(exists, c.bytes.has_value());
    if (exists && c.bytes) {
      const std::string bytes = ReadFile(c.target);
      // A target can hold a long dialogue, so a mismatch prints the two sizes and the first 100
      // bytes instead of both texts.
      EXPECT_TRUE(bytes == *c.bytes)
          << bytes.size() << " bytes, not " << c.bytes->size() << ": " << bytes.substr(0, 100);
      // The mask drops the bits for the type of file and keeps the permissions with the set-user,
      // set-group and sticky bits.
      EXPECT_EQ(target.st_mode & 07777, c.mode) << std::oct << (target.st_mode & 07777);
    }
  }
  EXPECT_EQ(Files(), c.files);
  if (c.check) c.check(work());
}

// Dialogue on many lines, so that the pass runs on several threads where it
// can, and what the tool makes of it.
struct Dialogue {
  std::string plain, compressed, lossless;
};
// Made on the first call and kept, since many cases share it and the two passes over a long text
// are slow to repeat. The expected results come from the passes called in-process on the whole
// text, so the tool's threads and its writing in pieces are held against an independent result.
const Dialogue& LongDialogue() {
  static const Dialogue dialogue = [] {
    const std::u16string text = morvane::oracle::DialogueText(1 << 20, false);
    morvane::InString search;
    Dialogue made;
    morvane::text::AppendUtf8(text, made.plain);
    morvane::text::AppendUtf8(morvane::cmp(search, text), made.compressed);
    morvane::text::AppendUtf8(morvane::RunPass(morvane::Pass::LosslessCompress, {}, search, text).text, made.lossless);
    return made;
  }();
  return dialogue;
}

// Sets the mode after the file is made, so that the umask of whoever runs the tests has no part in
// it.
void Write(const fs::path& path, const std::string& bytes, mode_t mode) {
  std::ofstream(path, std::ios::binary) << bytes;
  fs::permissions(path, fs::perms(mode));
}

std::string Usage(const std::string& message) {
  return UsageError(message);
}

// A file of /sys that tells a size other than its length (4096 for a few
// bytes), with what reading it in order gives, as cat does; none where
// there is no such file to read.
std::optional<std::pair<std::string, std::string>> PseudoFileOfAnotherSize() {
  // Takes the first of these that is a regular file, can be read, is not empty and whose told size
  // differs from the bytes read. A machine may have none of them, and the result is then empty.
  for (const char* path : {"/sys/devices/system/cpu/online", "/sys/devices/system/cpu/possible",
                           "/sys/kernel/mm/transparent_hugepage/enabled"}) {
    struct stat status {};
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    if (stat(path, &status) == 0 && S_ISREG(status.st_mode) && !bytes.empty() &&
        static_cast<std::size_t>(status.st_size) != bytes.size())
      return std::pair{std::string(path), bytes};
  }
  return std::nullopt;
}

// GoogleTest asks for this list before any test runs, when no work folder exists yet. So each case
// brings functions that are later called with its own folder, and what they need is captured by
// value. The rows fill EdgeCase in the order of its members; the last two, `check` and `out`, may
// be left out.
std::vector<EdgeCase> EdgeCases() {
  const mode_t fresh = NewFilePermissions();
  // As long as a name may be on common file systems, so a temporary name cannot be made by adding
  // to it.
  const std::string longName(255, 'n');
  const std::set<std::string> justTheScript{"script.txt"};
  // Gives a `prepare` that writes one script.txt. The bytes and the mode are copied into it,
  // because it runs long after this call has returned.
  auto script = [](const std::string& bytes, mode_t mode = 0640) {
    return [bytes, mode](const fs::path& work) {
      Write(work / "script.txt", bytes, mode);
      return std::string();
    };
  };
  // Gives a `prepare` that writes the long dialogue `copies` times over. A reason passed in `why`
  // skips the case, and is returned before the large file is written.
  auto dialogue = [](std::size_t copies, const std::string& why) {
    return [copies, why](const fs::path& work) {
      if (!why.empty()) return why;
      std::string bytes;
      for (std::size_t k = 0; k < copies; ++k) bytes += LongDialogue().plain;
      Write(work / "script.txt", bytes, 0640);
      return std::string();
    };
  };
  // Empty where the limits can be used; otherwise it is the reason that the cases under RLIMIT_AS
  // are skipped with.
  const std::string noAddressSpaceLimit =
      UnderAddressSanitizer()
          ? "AddressSanitizer reserves more address space than any limit here allows"
          : "";
  // Linux exempts root from this limit, so threads would still be had and the case would show
  // nothing.
  const std::string noProcessLimit =
      geteuid() == 0 ? "root is not held to RLIMIT_NPROC"
      : UnderAddressSanitizer()
          ? "LeakSanitizer needs a thread of its own at exit, which RLIMIT_NPROC denies"
          : "";
  // The same bytes that dialogue(16, ...) writes, so the two have to be changed together; the
  // in-place case expects to find them untouched.
  const std::string sixteenDialogues = [] {
    std::string bytes;
    for (int k = 0; k < 16; ++k) bytes += LongDialogue().plain;
    return bytes;
  }();
  // The C library takes the soft stack limit as the size of a new thread's stack. That asks for
  // 1024 MB where the whole process may have 768, so starting a thread fails while the main thread
  // still has room to do the work alone.
  const std::vector<Limit> noThreads = {{RLIMIT_STACK, rlim_t{1} << 30},
                                        {RLIMIT_AS, rlim_t{768} << 20}};
  // Enough for the tool to start and report, but not for the work on sixteen dialogues.
  const std::vector<Limit> littleMemory = {{RLIMIT_AS, rlim_t{40} << 20}};

  // Looked up once, so that the file read and the bytes expected belong together.
  const auto pseudoFile = PseudoFileOfAnotherSize();

  std::vector<EdgeCase> cases = {
      // Its size is not its length, and it is read as cat reads it: its
      // bytes hold no codes, and come back as they are.
      {"AFileOfSysThatIsNotTheSizeItTellsIsReadInOrder",
       [found = pseudoFile.has_value()](const fs::path&) {
         // With no such file the case is skipped, so the empty input name and the empty bytes
         // given below are never used.
         return std::string(found ? "" : "no file of /sys here tells a size other than its length");
       },
       {{"decompress", pseudoFile ? pseudoFile->first : "", "-o", "out.txt"}},
       0,
       "",
       "out.txt",
       pseudoFile ? pseudoFile->second : "",
       fresh,
       {"out.txt"}},
      // Each thread would take a stack of 1 GB, more than the limit allows.
      {"ThreadsThatCannotBeHadMeanFewer",
       dialogue(1, noAddressSpaceLimit),
       {{"compress", "script.txt", "-o", "out.txt"}, "", "", "", noThreads},
       0,
       "",
       "out.txt",
       LongDialogue().compressed,
       fresh,
       {"script.txt", "out.txt"}},
      {"LosslessThreadsThatCannotBeHadMeanFewer",
       dialogue(1, noAddressSpaceLimit),
       {{"compress", "--lossless", "script.txt", "-o", "out.txt"}, "", "", "", noThreads},
       0,
       "",
       "out.txt",
       LongDialogue().lossless,
       fresh,
       {"script.txt", "out.txt"}},
      {"NoProcessesLeftForThreads",
       dialogue(1, noProcessLimit),
       {{"compress", "script.txt", "-o", "out.txt"}, "", "", "", {{RLIMIT_NPROC, 1}}},
       0,
       "",
       "out.txt",
       LongDialogue().compressed,
       fresh,
       {"script.txt", "out.txt"}},
      {"MemoryThatCannotBeHadIsReported",
       dialogue(16, noAddressSpaceLimit),
       {{"compress", "script.txt", "-o", "out.txt"}, "", "", "", littleMemory},
       1,
       "morvane-cli: out of memory\n",
       "out.txt",
       std::nullopt,
       0,
       justTheScript},
      {"MemoryThatCannotBeHadLeavesTheFile",
       dialogue(16, noAddressSpaceLimit),
       {{"compress", "--in-place", "script.txt"}, "", "", "", littleMemory},
       1,
       "morvane-cli: out of memory\n",
       "script.txt",
       sixteenDialogues,
       0640,
       justTheScript},
      {"FileSizeLimitIsReported",
       dialogue(1, ""),
       {{"compress", "script.txt", "-o", "out.txt"}, "", "", "", {{RLIMIT_FSIZE, 1 << 16}}},
       1,
       "morvane-cli: cannot write 'out.txt': File too large\n",
       "out.txt",
       std::nullopt,
       0,
       justTheScript},
      // Standard output is the shell's file: it holds what fitted.
      {"FileSizeLimitOnStandardOutputIsReported",
       dialogue(1, ""),
       {{"compress", "script.txt"}, "", "", ">>stdout.txt", {{RLIMIT_FSIZE, 1 << 16}}},
       1,
       "morvane-cli: cannot write standard output: File too large\n",
       "stdout.txt",
       LongDialogue().compressed.substr(0, 1 << 16),
       fresh,
       {"script.txt", "stdout.txt"}},

      {"InPlaceKeepsTheAclAndTheAttributes",
       [](const fs::path& work) {
         Write(work / "script.txt", kPlain, 0640);
         // Gives 0 or an error number. A file system without ACLs skips the case instead of
         // failing it, since the tool has nothing to keep there.
         if (const int error = SetAcl(work / "script.txt", ACL_TYPE_ACCESS,
                                      "u::rw-,u:65534:rw-,g::r--,m::rw-,o::---"))
           return "the test folder's file system keeps no ACLs: " + std::string(strerror(error));
         if (setxattr((work / "script.txt").c_str(), "user.note", "kept", 4, 0) != 0)
           return "the test folder's file system keeps no user attributes: " +
                  std::string(strerror(errno));
         return std::string();
       },
       {{"compress", "--in-place", "script.txt"}},
       0,
       "",
       "script.txt",
       kCompressed,
       0660,  // the ACL's mask shows in the group bits
       justTheScript,
       [](const fs::path& work) {
         EXPECT_EQ(AclText(work / "script.txt"),
                   "user::rw-\nuser:65534:rw-\ngroup::r--\nmask::rw-\nother::---\n");
         // The attribute was stored as four letters without a terminating zero; the zero-filled
         // buffer supplies it for the comparison.
         char note[8] = {};
         EXPECT_EQ(getxattr((work / "script.txt").c_str(), "user.note", note, sizeof note), 4);
         EXPECT_STREQ(note, "kept");
       }},
      {"InPlaceTakesNoAclFromTheFolder",
       [](const fs::path& work) {
         fs::create_directory(work / "shared");
         // Written before the folder gets its default ACL, so the script has none of its own. A
         // temporary file made in the folder afterwards inherits one, which must not reach the
         // rewritten script.
         Write(work / "shared/script.txt", kPlain, 0640);
         if (const int error = SetAcl(work / "shared", ACL_TYPE_DEFAULT,
                                      "u::rwx,u:65534:rwx,g::rwx,m::rwx,o::rwx"))
           return "the test folder's file system keeps no ACLs: " + std::string(strerror(error));
         return std::string();
       },
       {{"compress", "--in-place", "shared/script.txt"}},
       0,
       "",
       "shared/script.txt",
       kCompressed,
       0640,
       {"shared", "shared/script.txt"},
       [](const fs::path& work) { EXPECT_FALSE(HasAcl(work / "shared/script.txt")); }},
      {"ANewFileTakesTheFoldersDefaultAcl",
       [](const fs::path& work) {
         Write(work / "script.txt", kPlain, 0640);
         fs::create_directory(work / "shared");
         // The expected 0640 comes from this ACL and not from the umask: the owner's rw- gives 6,
         // the mask's r-- shows in the group bits as 4, and others get 0.
         if (const int error = SetAcl(work / "shared", ACL_TYPE_DEFAULT,
                                      "u::rw-,u:65534:r--,g::---,m::r--,o::---"))
           return "the test folder's file system keeps no ACLs: " + std::string(strerror(error));
         return std::string();
       },
       {{"compress", "script.txt", "-o", "shared/out.txt"}},
       0,
       "",
       "shared/out.txt",
       kCompressed,
       0640,
       {"script.txt", "shared", "shared/out.txt"},
       [](const fs::path& work) {
         EXPECT_EQ(AclText(work / "shared/out.txt"),
                   "user::rw-\nuser:65534:r--\ngroup::---\nmask::r--\nother::---\n");
       }},

      {"ALongNameIsWritten",
       script(kPlain),
       {{"compress", "script.txt", "-o", longName}},
       0,
       "",
       longName,
       kCompressed,
       fresh,
       {"script.txt", longName}},
      {"ALongNameIsRewritten",
       [longName](const fs::path& work) {
         // The new bytes have to take the place of a file whose name is already as long as it can
         // be, and its mode has to stay 0640.
         Write(work / longName, kPlain, 0640);
         return std::string();
       },
       {{"compress", "--in-place", longName}},
       0,
       "",
       longName,
       kCompressed,
       0640,
       {longName}},
      {"ALinkThatLeadsNowhereGetsItsTargetMade",
       [](const fs::path& work) {
         Write(work / "script.txt", kPlain, 0640);
         fs::create_directory(work / "made");
         // The link's target does not exist yet, but its folder does. The output has to be made
         // there, with a new file's permissions, and the link has to stay a link.
         fs::create_symlink("made/new.txt", work / "out.txt");
         return std::string();
       },
       {{"compress", "script.txt", "-o", "out.txt"}},
       0,
       "",
       "made/new.txt",
       kCompressed,
       fresh,
       {"script.txt", "out.txt", "made", "made/new.txt"},
       [](const fs::path& work) { EXPECT_EQ(fs::read_symlink(work / "out.txt"), "made/new.txt"); }},
      {"ALoopOfLinksIsRefused",
       [](const fs::path& work) {
         Write(work / "script.txt", kPlain, 0640);
         // The two links name each other, so no file can be reached through either. Making the
         // first before the second exists is allowed, as a link's target is not looked up when it
         // is made.
         fs::create_symlink("back.txt", work / "loop.txt");
         fs::create_symlink("loop.txt", work / "back.txt");
         return std::string();
       },
       {{"compress", "script.txt", "-o", "loop.txt"}},
       1,
       "morvane-cli: cannot write 'loop.txt': Too many levels of symbolic links\n",
       "loop.txt",
       std::nullopt,
       0,
       {"script.txt", "loop.txt", "back.txt"},
       [](const fs::path& work) {
         // The refusal must not replace either link with a plain file.
         EXPECT_EQ(fs::read_symlink(work / "loop.txt"), "back.txt");
         EXPECT_EQ(fs::read_symlink(work / "back.txt"), "loop.txt");
       }},
      {"AFileLinkedToStandardOutputAppendsToIt",
       [](const fs::path& work) {
         Write(work / "script.txt", kPlain, 0640);
         Write(work / "log.txt", "log\n", 0640);
         // The link leads to the standard stream, which the case opens to append to log.txt. The
         // result has to come after the "log" line already there; putting a new file in its place
         // would lose that line.
         fs::create_symlink("/dev/stdout", work / "to-stdout");
         return std::string();
       },
       {{"compress", "script.txt", "-o", "to-stdout"}, "", "", ">>log.txt"},
       0,
       "",
       "log.txt",
       "log\n" + std::string(kCompressed),
       0640,
       {"script.txt", "log.txt", "to-stdout"}},

      // A terminal is standard output too: only the names of standard
      // input are refused.
      {"OutputToStandardInputOnATerminal",
       script(kPlain),
       {{"compress", "script.txt", "-o", "/dev/stdin"}, "", "terminal", "terminal"},
       2,
       Usage("'/dev/stdin' is standard input, a terminal, which the output cannot go to"),
       "script.txt",
       kPlain,
       0640,
       justTheScript},
      {"OutputToStandardOutputOnATerminal",
       script(kPlain),
       {{"compress", "script.txt", "-o", "/dev/stdout"}, "", "terminal", "terminal"},
       0,
       "",
       "script.txt",
       kPlain,
       0640,
       justTheScript,
       nullptr,
       kCompressed},

      {"HelpOnAFullDevice",
       script(kPlain),
       {{"--help"}, "", "", "/dev/full"},
       1,
       "morvane-cli: cannot write standard output: No space left on device\n",
       "script.txt",
       kPlain,
       0640,
       justTheScript},
      {"VersionOnAFullDevice",
       script(kPlain),
       {{"--version"}, "", "", "/dev/full"},
       1,
       "morvane-cli: cannot write standard output: No space left on device\n",
       "script.txt",
       kPlain,
       0640,
       justTheScript},
      {"VersionWithStandardOutputClosed",
       script(kPlain),
       {{"--version"}, "", "", "closed"},
       1,
       "morvane-cli: cannot write standard output: Bad file descriptor\n",
       "script.txt",
       kPlain,
       0640,
       justTheScript},
  };

  // A closed standard stream: no file of the tool's takes its number, so
  // what goes to standard output fails there, and never lands in a file.
  cases.push_back({"AReportWithStandardOutputClosed",
                   script(kPlain),
                   {{"compress", "script.txt", "--report", "lines.csv"}, "", "", "closed"},
                   1,
                   "morvane-cli: cannot write standard output: Bad file descriptor\n",
                   "lines.csv",
                   std::nullopt,
                   0,
                   justTheScript});
  // The script is read by name, so nothing needs standard input and the run succeeds. The output
  // still has to arrive in full in out.txt, although number 0 was free when the tool started.
  cases.push_back({"AnOutputFileWithStandardInputClosed",
                   script(kPlain),
                   {{"compress", "script.txt", "-o", "out.txt"}, "", "closed"},
                   0,
                   "",
                   "out.txt",
                   kCompressed,
                   fresh,
                   {"script.txt", "out.txt"}});
  // Here standard input is the source, so the run has to fail with the system's reason and not
  // read some other file that was given its number.
  cases.push_back({"ReadingAClosedStandardInput",
                   script(kPlain),
                   {{"compress", "-o", "out.txt"}, "", "closed"},
                   1,
                   "morvane-cli: cannot read standard input: Bad file descriptor\n",
                   "out.txt",
                   std::nullopt,
                   0,
                   justTheScript});

  // An empty name, as an unset variable gives, names no file: the current
  // folder's script.txt is not the target of --output-dir "".
  for (const auto& [label, args, message] :
       {std::tuple<std::string, std::vector<std::string>, std::string>{
            "Output", {"compress", "sub/script.txt", "-o", ""}, "-o: the name is empty"},
        {"OutputDir",
         {"compress", "sub/script.txt", "--output-dir", ""},
         "--output-dir: the name is empty"},
        {"Report",
         {"compress", "sub/script.txt", "--report", ""},
         "--report: the name is empty"},
        {"File", {"decompress", "--in-place", "sub/script.txt", ""}, "FILE: a name is empty"},
        {"CheckedFile", {"check", ""}, "FILE: a name is empty"},
        {"Table", {"table", "-o", ""}, "-o: the name is empty"},
        // Joined, the parser would take the input for the output's name.
        {"JoinedOutput",
         {"compress", "--output=", "sub/script.txt"},
         "--output: the name is empty"},
        {"JoinedOutputDir",
         {"compress", "--output-dir=", "sub/script.txt"},
         "--output-dir: the name is empty"},
        {"JoinedReport",
         {"compress", "--report=", "sub/script.txt"},
         "--report: the name is empty"}})
    cases.push_back({"AnEmptyNameFor" + label,
                     [](const fs::path& work) {
                       // A script.txt in the work folder as well as in sub: joining an empty
                       // folder name to the input's file name would lead to this one, and "here"
                       // would be overwritten.
                       Write(work / "script.txt", "here", 0640);
                       fs::create_directory(work / "sub");
                       Write(work / "sub/script.txt", kPlain, 0640);
                       return std::string();
                     },
                     {args},
                     2,
                     UsageError(message, args.front()),
                     "script.txt",
                     "here",
                     0640,
                     {"script.txt", "sub", "sub/script.txt"},
                     [](const fs::path& work) {
                       // The input has to be untouched as well, which matters most for --in-place,
                       // where a good name comes before the empty one and must not be rewritten
                       // before the mistake is found.
                       std::ifstream in(work / "sub/script.txt", std::ios::binary);
                       EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kPlain);
                     }});

  // Every name of standard input: a pipe cannot take the output, nor can a
  // file redirected in.
  for (const auto& [label, name] : {std::pair{"DevStdin", "/dev/stdin"},
                                    {"DevFd0", "/dev/fd/0"},
                                    {"ProcSelfFd0", "/proc/self/fd/0"}}) {
    // The three names lead to the same stream, and the message has to quote the one that was
    // given.
    const std::string refusal = Usage(std::string("'").append(name).append(
        "' is standard input, a pipe, which the output cannot go to"));
    cases.push_back({std::string("OutputToPiped") + label,
                     script(kPlain),
                     {{"compress", "script.txt", "-o", name}, kPlain, "|"},
                     2,
                     refusal,
                     "script.txt",
                     kPlain,
                     0640,
                     justTheScript});
    // The same name is the input and the place to write back to. A pipe cannot be rewritten, so
    // the refusal is the one given for -o.
    cases.push_back({std::string("InPlaceOnPiped") + label,
                     script(kPlain),
                     {{"compress", "--in-place", name}, kPlain, "|"},
                     2,
                     refusal,
                     "script.txt",
                     kPlain,
                     0640,
                     justTheScript});
    // The output would be the input itself, which only --in-place rewrites.
    cases.push_back({std::string("OutputToRedirected") + label,
                     script(kPlain),
                     {{"compress", "-o", name}, "", "script.txt"},
                     2,
                     Usage(std::string("'").append(name).append(
                         "' is also an input; --in-place rewrites a file itself")),
                     "script.txt",
                     kPlain,
                     0640,
                     justTheScript});
  }
  return cases;
}

// Each test is named after its case, so a single one can be picked out with GoogleTest's filter.
INSTANTIATE_TEST_SUITE_P(WorstDays, CliEdgeTest, ::testing::ValuesIn(EdgeCases()),
                         [](const auto& test) { return test.param.name; });

// Under a limit low enough, memory runs out somewhere: in the reading, the
// pass, one of its threads or the writing.  The run then says so; it never
// crashes, never writes a part, never leaves its temporary file.
TEST_F(CliTest, UnderAnyAddressSpaceLimitARunIsDoneOrSaysOutOfMemory) {
  if (UnderAddressSanitizer())
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here allows";
  // Holds the compressed text beside the plain one, so that decompress runs under the limits as
  // well.
  Write(work() / "script.txt", LongDialogue().plain, 0640);
  Write(work() / "packed.txt", LongDialogue().compressed, 0640);
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"compress", "script.txt"},
        {"compress", "--lossless", "script.txt"},
        {"decompress", "packed.txt"}}) {
    // A run without a limit gives the bytes that every successful run under a limit has to match.
    const std::string output = Run(command).out;
    std::vector<std::string> toFile = command;
    toFile.insert(toFile.end(), {"-o", "out.txt"});
    // Steps from 16 MB to 512 MB by 16, so 32 limits for each of the three commands. Memory then
    // runs out at a different point of the work from one limit to the next, up to limits where
    // there may be enough.
    for (rlim_t megabytes = 16; megabytes <= 512; megabytes += 16) {
      // RLIMIT_AS is in bytes, and shifting by 20 turns megabytes into them.
      const Outcome run = Run({toFile, "", "", "", {{RLIMIT_AS, megabytes << 20}}});
      if (run.status == 0) {
        EXPECT_TRUE(ReadFile("out.txt") == output) << command[1] << " " << megabytes << " MB";
        EXPECT_EQ(run.err, "");
        // Removed so that the listing below is the same for both outcomes and the next run starts
        // without an output.
        fs::remove(work() / "out.txt");
      } else {
        // Status 1 also rules out a crash, since Wait gives -1 for a run that a signal ended.
        EXPECT_EQ(run.status, 1) << command[1] << " " << megabytes << " MB";
        EXPECT_EQ(run.err, "morvane-cli: out of memory\n")
            << command[1] << " " << megabytes << " MB";
      }
      EXPECT_EQ(Files(), (std::set<std::string>{"script.txt", "packed.txt"}));
    }
  }
}

// The lossless pass's pieces go out as they are made, one piece ending at a
// line's CR, the next starting with its LF: each line ending comes out as
// the file had it, to a file or to standard output.
TEST_F(CliTest, LosslessCompressOfALongScriptKeepsItsLineEndings) {
  // Two line breaks in three made LF.
  auto withLineFeeds = [](const std::string& bytes) {
    // Drops the CR from two breaks in three. The counter moves on only at a CR: breaks 0, 3, 6
    // keep theirs and stay CR LF, while 1, 2, 4 and 5 become a bare LF.
    std::string out;
    std::size_t breaks = 0;
    for (const char byte : bytes)
      if (byte != '\r' || breaks++ % 3 == 0) out += byte;
    return out;
  };
  const std::string plain = withLineFeeds(LongDialogue().plain);
  // The same change can be made to the expected result because the pass keeps the breaks in number
  // and order, so the third break of the text is also the third of its compressed form.
  const std::string lossless = withLineFeeds(LongDialogue().lossless);
  // Makes sure that the dialogue had CR LF breaks to change; without them the test would say
  // nothing about mixed endings.
  ASSERT_NE(plain, LongDialogue().plain);
  WriteFile("script.txt", plain);
  const Outcome toFile = Run({"compress", "--lossless", "script.txt", "-o", "out.txt"});
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_TRUE(ReadFile("out.txt") == lossless);
  EXPECT_TRUE(Run({"compress", "--lossless", "script.txt"}).out == lossless);
  // Goes back through the file written above, so the mixed endings have to survive both
  // directions.
  EXPECT_TRUE(Run({"decompress", "out.txt"}).out == plain);
}

// The temporary file has no name while the tool writes it, so nothing is
// left even by SIGKILL; the signals that a handler can catch end the tool
// as they would have.  SIGXFSZ is ignored, so that a write past the file
// size limit fails with a message.
// With standard input closed as well, which once kept the unnamed file from
// being tried.
TEST_F(CliTest, ASignalLeavesTheTargetAndNoTemporaryFile) {
  // The script is made about two million bytes long, so that the tool is busy long enough for the
  // test to see it writing and send the signal in time.
  std::string script;
  while (script.size() < 2'000'000) script += "while here there, the world goes on\n";
  WriteFile("script.txt", script);
  // The full result, needed to tell a run that finished before its signal from one that the signal
  // ended, and to check the run that goes on after SIGXFSZ.
  const std::string written = Run({"compress", "script.txt"}).out;
  // Ten signals, each with standard input given and closed, make 20 combinations.
  for (const std::string standardInput : {"", "closed"}) {
    for (const int signal :
         {SIGHUP, SIGINT, SIGQUIT, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE, SIGKILL, SIGXFSZ}) {
      SCOPED_TRACE(standardInput);
      // On a loaded machine the tool may finish between the check and the
      // signal; such a run says nothing of the signal, so it is run again.
      Outcome run;
      // Holds the number of the signal that ended the tool, or 0 if it exited by itself.
      int ended = 0;
      // Ten tries bound the repeats. Should the tool finish first in all of them, the last run is
      // judged as it stands and the test fails.
      for (int attempt = 0; attempt < 10; ++attempt) {
        WriteFile("out.txt", "old");
        // Starts the tool without waiting for it, since the test needs its process number while it
        // runs.
        const pid_t pid = Start({{"compress", "script.txt", "-o", "out.txt"}, "", standardInput});
        // Once the tool has a file open in the work folder other than the
        // script, it is writing the output.
        bool writing = false;
        // A bound for a tool that never gets there, far beyond what one needs.
        for (int wait = 0; wait < 60'000 && !writing; ++wait) {
          // The tool may exit while its open files are being listed, and its folder in /proc then
          // goes away. With an error code passed, that ends the loop instead of throwing.
          std::error_code ignored;
          for (const auto& fd :
               fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
            // The link shows the path of the open file. One without a name still shows the folder
            // it was made in, so the prefix finds it too. The streams that Start opens lie outside
            // the work folder and do not match.
            const std::string file = fs::read_symlink(fd, ignored).string();
            writing = writing || (file.starts_with(work().string()) && !file.ends_with("script.txt"));
          }
          // With a millisecond between looks, the 60,000 turns allow at least a minute.
          if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(writing) << strsignal(signal);
        kill(pid, signal);
        ended = 0;
        run = Wait(pid, &ended);
        // True for a run that ended by itself with the whole result in place. SIGXFSZ is left out
        // because it is ignored: there a complete run is the very result expected, and repeating
        // it would gain nothing.
        const bool finishedFirst = signal != SIGXFSZ && ended == 0 && run.status == 0 &&
                                   ReadFile("out.txt") == written;
        if (!finishedFirst) break;
      }
      if (signal == SIGXFSZ) {
        // The signal is ignored, so the tool has to carry on and write the whole output.
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadFile("out.txt"), written);
      } else {
        // The parent has to see the signal itself as the cause of the end, as a shell would, and
        // not an exit status chosen by a handler.
        EXPECT_EQ(ended, signal) << strsignal(signal);
        EXPECT_EQ(ReadFile("out.txt"), "old") << strsignal(signal);
      }
      // Holds for SIGKILL too, which no handler can clean up after, so this shows that the
      // temporary file had no name at that moment.
      EXPECT_EQ(Files(), (std::set<std::string>{"script.txt", "out.txt"})) << strsignal(signal);
    }
  }
}

}  // namespace

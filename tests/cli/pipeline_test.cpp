// morvane-cli in build scripts, end to end: batches, check, --report,
// --stats=json, table and --threads.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <map>
#include <sstream>

#include "cli_fixture.h"
#include "coding/dictionary.h"
#include "coding/passes.h"
#include "support/dialogue_text.h"
#include "text/utf8.h"

namespace {

using namespace morvane::cli::testing;

// Three scripts, each line of which the default round trip changes or not.
const std::map<std::string, std::string> kScripts = {
    {"a.txt", "MAN and man\n"},
    {"b.txt", "while here\r\nthere"},
    {"c.txt", "`do you go?\n"},
};

class PipelineTest : public CliTest {
 protected:
  void WriteScripts() const {
    for (const auto& [name, bytes] : kScripts) WriteFile(name, bytes);
  }
  void ExpectScriptsAsTheyWere() const {
    for (const auto& [name, bytes] : kScripts) EXPECT_EQ(ReadFile(name), bytes) << name;
  }
};

std::string Utf8(std::u16string_view text) {
  std::string bytes;
  morvane::text::AppendUtf8(text, bytes);
  return bytes;
}

TEST_F(PipelineTest, ABatchWithAProblemReplacesNoTargetAndNamesEveryProblem) {
  const struct {
    std::vector<std::string> args;
    std::string err;
    std::set<std::string> extra;  // what the work folder holds besides the scripts
    std::function<void(const fs::path&)> prepare = nullptr;
  } cases[] = {
      {{"compress", "--in-place", "a.txt", "bad.txt", "b.txt", "worse.txt", "c.txt"},
       "morvane-cli: bad.txt:2:3: invalid UTF-8: bytes E2 82\n"
       "morvane-cli: worse.txt:1:7: character U+2192 is not in Windows-1252\n",
       {}},
      // A folder made for the batch goes again.
      {{"decompress", "--output-dir", "new/out", "a.txt", "bad.txt", "b.txt"},
       "morvane-cli: bad.txt:2:3: invalid UTF-8: bytes E2 82\n",
       {}},
      {{"compress", "--lossless", "--output-dir", "out", "a.txt", "coded.txt", "missing.txt"},
       "morvane-cli: coded.txt:1:3: \"[15 1e]\" reads as a code when decompressed, and no "
       "lossless form of the text was found\n"
       "morvane-cli: cannot read 'missing.txt': No such file or directory\n",
       {"out", "out/a.txt"},
       [](const fs::path& work) {
         fs::create_directory(work / "out");
         std::ofstream(work / "out/a.txt") << "old";
       }},
      // A target that cannot be written stops the batch as a refusal does.
      {{"compress", "--output-dir", "out", "a.txt", "b.txt", "c.txt"},
       "morvane-cli: cannot write 'out/b.txt': Is a directory\n",
       {"out", "out/a.txt", "out/b.txt"},
       [](const fs::path& work) {
         fs::create_directories(work / "out/b.txt");
         std::ofstream(work / "out/a.txt") << "old";
       }},
      {{"compress", "--output-dir", "out", "a.txt", "--report", "nowhere/lines.csv"},
       "morvane-cli: cannot write 'nowhere/lines.csv': No such file or directory\n",
       {}},
  };
  for (const auto& c : cases) {
    WriteScripts();
    WriteFile("bad.txt", "fine\r\nab\xE2\x82");
    WriteFile("worse.txt", "while \xE2\x86\x92");
    WriteFile("coded.txt", "x [15 1e]");
    if (c.prepare) c.prepare(work());
    const Outcome run = Run(c.args);
    EXPECT_EQ(run.status, 1) << c.args[2];
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    ExpectScriptsAsTheyWere();
    std::set<std::string> files = {"a.txt", "b.txt", "c.txt", "bad.txt", "worse.txt", "coded.txt"};
    files.insert(c.extra.begin(), c.extra.end());
    EXPECT_EQ(Files(), files) << c.args[2];
    if (c.extra.contains("out/a.txt")) {
      EXPECT_EQ(ReadFile("out/a.txt"), "old");
    }
    fs::remove_all(work() / "out");
  }
}

TEST_F(PipelineTest, EveryFileOfABatchIsWrittenWhenAllCanBe) {
  fs::create_directory(work() / "in");
  WriteFile("in/a.txt", "while here\n");
  WriteFile("b.txt", "MAN and man\n");
  WriteFile("c.txt", "there\r\n");

  const Outcome toFolder =
      Run({"compress", "in/a.txt", "b.txt", "--output-dir", "packed/deep", "--stats"});
  EXPECT_EQ(toFolder.status, 0) << toFolder.err;
  EXPECT_EQ(toFolder.out, "");
  EXPECT_EQ(ReadFile("packed/deep/a.txt"), "[16 BE][15 9A]\n");
  EXPECT_EQ(ReadFile("packed/deep/b.txt"), "[17 D2][15 04][17 D2]\n");
  // --stats counts the whole batch.
  EXPECT_EQ(toFolder.err,
            "characters in:  23\ncharacters out: 37\ncodes written:  5\n"
            "game bytes in:  23\ngame bytes out: 12\nsaving:         11 bytes (47.8%)\n"
            "--lossless out: 13 game bytes, saving 10 bytes (43.5%)\n");

  const Outcome inPlace = Run({"compress", "--in-place", "b.txt", "c.txt"});
  EXPECT_EQ(inPlace.status, 0) << inPlace.err;
  EXPECT_EQ(ReadFile("b.txt"), "[17 D2][15 04][17 D2]\n");
  EXPECT_EQ(ReadFile("c.txt"), "[15 BE]e\r\n");
  EXPECT_EQ(Files(),
            (std::set<std::string>{"in", "in/a.txt", "b.txt", "c.txt", "packed", "packed/deep",
                                   "packed/deep/a.txt", "packed/deep/b.txt"}));
}

// A tree of scripts for -r: nested folders, an empty one, names that
// start with a dot, a link to a folder (not followed) and one to a file
// (taken), and files whose names sort apart from their folders ("a.txt"
// before "a/z.txt", as LC_ALL=C sort has them).
void WriteTree(const fs::path& work) {
  for (const char* folder : {"s/a", "s/ch/deep", "s/empty", "s/.git"})
    fs::create_directories(work / folder);
  for (const auto& [name, bytes] : std::map<std::string, std::string>{{"s/b.txt", "while\n"},
                                                                      {"s/a.txt", "here\n"},
                                                                      {"s/a/z.txt", "there\n"},
                                                                      {"s/ch/deep/c.txt", "end\n"},
                                                                      {"s/.hidden.txt", "here\n"},
                                                                      {"s/.git/x.txt", "here\n"},
                                                                      {"outside.txt", "while\n"}})
    std::ofstream(work / name, std::ios::binary) << bytes;
  fs::create_directory_symlink("..", work / "s/ch/up");
  fs::create_symlink("../../outside.txt", work / "s/ch/linked.txt");
}

const std::set<std::string> kTree = {"s",
                                     "s/a",
                                     "s/a.txt",
                                     "s/a/z.txt",
                                     "s/b.txt",
                                     "s/ch",
                                     "s/ch/deep",
                                     "s/ch/up",
                                     "s/empty",
                                     "s/ch/deep/c.txt",
                                     "s/ch/linked.txt",
                                     "s/.git",
                                     "s/.git/x.txt",
                                     "s/.hidden.txt",
                                     "outside.txt"};

// The files a report names, in its order.
std::vector<std::string> ReportedFiles(const std::string& csv) {
  std::vector<std::string> files;
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) files.push_back(line.substr(0, line.find(',')));
  return files;
}

TEST_F(PipelineTest, RecursiveTakesTheRegularFilesOfATreeInPathOrder) {
  const std::vector<std::string> walked = {"s/a.txt", "s/a/z.txt", "s/b.txt", "s/ch/deep/c.txt",
                                           "s/ch/linked.txt"};
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> reported;           // the files read, in order
    std::map<std::string, std::string> written;  // what the run leaves
    std::set<std::string> made;                  // besides the tree and the report
  } cases[] = {
      {{"compress", "-r", "s", "--output-dir", "out"},
       walked,
       {{"out/a.txt", "[16 CA]\n"},
        {"out/a/z.txt", "[15 BE]e\n"},
        {"out/b.txt", "[16 BE]\n"},
        {"out/ch/deep/c.txt", "[16 74]\n"},
        {"out/ch/linked.txt", "[16 BE]\n"},
        {"outside.txt", "while\n"}},
       // No folder for the empty one, nor for the hidden one.
       {"out", "out/a", "out/a.txt", "out/a/z.txt", "out/b.txt", "out/ch", "out/ch/deep",
        "out/ch/deep/c.txt", "out/ch/linked.txt"}},
      {{"compress", "--recursive", "--in-place", "s/"},
       {"s/a.txt", "s/a/z.txt", "s/b.txt", "s/ch/deep/c.txt", "s/ch/linked.txt"},
       {{"s/a.txt", "[16 CA]\n"},
        {"s/a/z.txt", "[15 BE]e\n"},
        {"s/.hidden.txt", "here\n"},
        {"s/.git/x.txt", "here\n"},
        {"outside.txt", "[16 BE]\n"}},
       {}},
      // A folder and a file, with the output folder inside the tree: what
      // is in it already is not taken as input.
      {{"compress", "-r", "s/ch", "s/a.txt", "--output-dir", "s/ch/out"},
       {"s/ch/deep/c.txt", "s/ch/linked.txt", "s/a.txt"},
       {{"s/ch/out/deep/c.txt", "[16 74]\n"}, {"s/ch/out/a.txt", "[16 CA]\n"}},
       {"s/ch/out", "s/ch/out/old.txt", "s/ch/out/deep", "s/ch/out/deep/c.txt",
        "s/ch/out/linked.txt", "s/ch/out/a.txt"}},
      // An empty folder is no work; its output folder is made all the same.
      {{"compress", "-r", "s/empty", "--output-dir", "out"}, {}, {}, {"out"}},
  };
  for (const auto& c : cases) {
    fs::remove_all(work());
    fs::create_directory(work());
    WriteTree(work());
    if (c.args.back() == "s/ch/out") {
      fs::create_directory(work() / "s/ch/out");
      WriteFile("s/ch/out/old.txt", "while\n");
    }
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--report", "lines.csv"});
    const Outcome run = Run(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReportedFiles(ReadFile("lines.csv")), c.reported) << c.args[2];
    for (const auto& [name, bytes] : c.written) EXPECT_EQ(ReadFile(name), bytes) << name;
    std::set<std::string> files = kTree;
    files.insert("lines.csv");
    files.insert(c.made.begin(), c.made.end());
    EXPECT_EQ(Files(), files) << c.args[2];
  }

  // check reads the same files; a link to a folder named on the command
  // line is read as that folder.
  fs::remove_all(work());
  fs::create_directory(work());
  WriteTree(work());
  const Outcome checked = Run({"check", "-r", "s/ch/up/a"});
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(checked.out, "0 places: compress, then decompress, gives every text back as written\n");
}

// One file of a tree that is refused stops the whole batch: no target is
// written, and the folders made for it go again.
TEST_F(PipelineTest, ATreeWithARefusedFileWritesNothing) {
  WriteTree(work());
  WriteFile("s/a/bad.txt", std::string("H\0i\0", 4));
  const Outcome run = Run({"compress", "-r", "s", "--output-dir", "new/out"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "morvane-cli: s/a/bad.txt:1:2: NUL character: this looks like UTF-16 or a binary "
            "file\n");
  std::set<std::string> files = kTree;
  files.insert("s/a/bad.txt");
  EXPECT_EQ(Files(), files);
}

TEST_F(PipelineTest, NamesThatMeetAreAUsageError) {
  WriteScripts();
  fs::create_directory(work() / "sub");
  WriteFile("sub/a.txt", "other");
  fs::create_symlink("a.txt", work() / "link.txt");
  fs::create_symlink("b.txt", work() / "link.csv");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"compress", "--in-place", "a.txt", "./a.txt"}, "'a.txt' and './a.txt' are the same file"},
      {{"compress", "--in-place", "link.txt", "b.txt", "a.txt"},
       "'link.txt' and 'a.txt' are the same file"},
      {{"check", "a.txt", "a.txt"}, "'a.txt' and 'a.txt' are the same file"},
      // Of several clashes, the first name's: b.txt's clash is found first.
      {{"check", "a.txt", "b.txt", "./b.txt", "link.txt", "./a.txt"},
       "'a.txt' and 'link.txt' are the same file"},
      {{"compress", "--output-dir", "out", "a.txt", "b.txt", "sub/b.txt", "sub/a.txt"},
       "'a.txt' and 'sub/a.txt' would both be written to 'out/a.txt'"},
      {{"compress", "a.txt", "-o", "link.txt"},
       "'link.txt' is also an input; --in-place rewrites a file itself"},
      {{"compress", "--output-dir", ".", "a.txt"},
       "'./a.txt' is also an input; --in-place rewrites a file itself"},
      {{"compress", "--output-dir", "sub", "b.txt", "sub/a.txt"},
       "'sub/a.txt' is also an input; --in-place rewrites a file itself"},
      {{"compress", "--output-dir", "out", "a.txt", "sub/a.txt"},
       "'a.txt' and 'sub/a.txt' would both be written to 'out/a.txt'"},
      {{"compress", "--in-place", "a.txt", "b.txt", "--report", "link.csv"},
       "the report 'link.csv' is also an input"},
      {{"compress", "a.txt", "-o", "out.csv", "--report", "out.csv"},
       "the report 'out.csv' is also an output"},
      {{"compress", "a.txt", "--report", "lines.txt"},
       "--report: 'lines.txt' must end in .csv, .json or .jsonl"},
      {{"compress", "a.txt", "b.txt", "-o", "out.txt"},
       "-o takes exactly one FILE; several need --in-place or --output-dir"},
      {{"compress", "a.txt", "-", "--output-dir", "out"},
       "--output-dir needs a FILE to name each output after"},
      {{"compress", "a.txt", "--threads", "0"}, "--threads: '0' is not a number from 1 to 1024"},
      {{"compress", "a.txt", "--stats=xml"}, "--stats: only json can follow --stats="},
      {{"table", "--format", "csv"}, "--format: unknown format 'csv'; use tbl, tsv or json"},
  };
  for (const auto& c : cases) {
    const Outcome misused = Run(c.args);
    EXPECT_EQ(misused.status, 2) << c.message;
    EXPECT_EQ(misused.out, "");
    EXPECT_EQ(misused.err, UsageError(c.message, c.args[0]));
    ExpectScriptsAsTheyWere();
    EXPECT_EQ(Files(), (std::set<std::string>{"a.txt", "b.txt", "c.txt", "sub", "sub/a.txt",
                                              "link.txt", "link.csv"}));
  }
}

TEST_F(PipelineTest, CheckListsEveryPlaceThatComesBackDifferent) {
  const struct {
    std::vector<std::string> args;
    std::string bytes;  // of script.txt
    int status;
    std::string out;
  } cases[] = {
      {{"check", "script.txt"},
       "while here\r\nthere\n",
       0,
       "0 places: compress, then decompress, gives every text back as written\n"},
      // Letter case, a look-alike of "@", and words in capitals; a column
      // counts characters, whatever the line ending or the encoding.
      {{"check", "script.txt"},
       "MAN and man and Man.\r`do you want to go?\r\n\xC3\xA9t\xC3\xA9 I SAID HELLO\n",
       1,
       "script.txt:1:1: \"MAN\" comes back as \"man\"\n"
       "script.txt:1:17: \"Man\" comes back as \"man\"\n"
       "script.txt:2:1: \"`do\" comes back as \"@Do\"\n"
       "script.txt:3:7: \"SAID\" comes back as \"saID\"\n"
       "script.txt:3:12: \"HELLO\" comes back as \"HellO\"\n"
       "5 places in 3 lines would come back different; compress --lossless keeps a text as "
       "written\n"},
      {{"check", "--encoding", "windows-1252", "script.txt"},
       "\xEF\xBB\xBFMAN\n",
       1,
       "script.txt:1:4: \"MAN\" comes back as \"man\"\n"
       "1 place in 1 line would come back different; compress --lossless keeps a text as "
       "written\n"},
      // What the text holds that decompress reads as a code comes back as a
      // phrase of another length.
      {{"check", "script.txt"},
       "see {15 1E] and [16 be] here",
       1,
       "script.txt:1:5: \"{15 1E]\" comes back as \"@Do you want to \"\n"
       "script.txt:1:17: \"[16 be]\" comes back as \"while\"\n"
       "2 places in 1 line would come back different; compress --lossless keeps a text as "
       "written, but refuses 1 text that holds a code, as above\n"},
      // Decompress would read "when {17 04]" as "when @If", yet --lossless
      // writes "wh[17 46]{17 04]", which comes back: no refusal.
      {{"check", "script.txt"},
       "MAN\r\nwhen {17 04]",
       1,
       "script.txt:1:1: \"MAN\" comes back as \"man\"\n"
       "1 place in 1 line would come back different; compress --lossless keeps a text as "
       "written\n"},
  };
  for (const auto& c : cases) {
    WriteFile("script.txt", c.bytes);
    const Outcome checked = Run(c.args);
    EXPECT_EQ(checked.status, c.status) << c.bytes;
    EXPECT_EQ(checked.out, c.out);
    EXPECT_EQ(checked.err, "");
    EXPECT_EQ(ReadFile("script.txt"), c.bytes);
    EXPECT_EQ(Files(), (std::set<std::string>{"script.txt"}));
  }
}

// A text whose search near a look-alike passes its bound is written, and
// the tool says that the form is the best found, not the fewest; a short
// one is searched through, and nothing is said.
TEST_F(PipelineTest, LosslessSaysWhereItsFormIsOnlyTheBestFound) {
  // Words at random, and a look-alike that the free parse's codes would
  // move a scan onto.
  const char* const words[] = {"the ", "man ", "and ", "you ", "want ", "to ", "go ", "there ",
                               "while ", "here ", "is ", "what ", "thank ", "going ", "Do "};
  std::mt19937 random(5);
  std::string longText;
  while (longText.size() < 300000) longText += words[random() % std::size(words)];
  for (const bool tooLong : {false, true}) {
    const std::string text = (tooLong ? longText + "xx{15 1E] end" : "manxxx{15 1E]") + "\n";
    WriteFile("script.txt", text);
    const Outcome packed = Run({"compress", "--lossless", "script.txt", "-o", "packed.txt"});
    EXPECT_EQ(packed.status, 0);
    EXPECT_EQ(packed.err, tooLong ? "morvane-cli: script.txt: the --lossless form is the best "
                                    "found, not known to have the fewest game bytes: near "
                                    "look-alikes of codes the search for them reached its bound\n"
                                  : "");
    EXPECT_EQ(Run({"decompress", "packed.txt", "-o", "back.txt"}).status, 0);
    EXPECT_EQ(ReadFile("back.txt"), text);
  }
}

TEST_F(PipelineTest, CheckInTroubleExitsTwoAndStillChecksTheRest) {
  WriteFile("bad.txt", "d\xE9j\xE0");
  WriteFile("fine.txt", "here\n");
  const Outcome checked = Run({"check", "bad.txt", "missing.txt", "fine.txt"});
  EXPECT_EQ(checked.status, 2);
  EXPECT_EQ(checked.err,
            "morvane-cli: bad.txt:1:2: invalid UTF-8: bytes E9\n"
            "morvane-cli: cannot read 'missing.txt': No such file or directory\n");
  // Not that every text comes back: two were never checked.
  EXPECT_EQ(checked.out,
            "0 places in the 1 file checked; not checked: 1 file that could not be read and 1 "
            "refused file\n");
  const Outcome fromStandardInput = Run({"check"}, "MAN");
  EXPECT_EQ(fromStandardInput.status, 1);
  EXPECT_EQ(fromStandardInput.out.substr(0, fromStandardInput.out.find('\n')),
            "<stdin>:1:1: \"MAN\" comes back as \"man\"");
}

// The report's records of a small text, exactly: each line's figures hold
// its line break.
TEST_F(PipelineTest, ReportHasARecordForEveryLine) {
  WriteFile("a.txt", "MAN and man\r\n\nx [15 1e],\"y\"");
  WriteFile("b, \"q\".txt", "while\n");
  const Outcome csv =
      Run({"compress", "a.txt", "b, \"q\".txt", "--output-dir", "out", "--report", "lines.csv"});
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(ReadFile("lines.csv"),
            "file,line,characters_in,characters_out,game_bytes_in,game_bytes_out,codes,"
            "lossless_game_bytes,round_trip_changes,offset_in,offset_out,game_bytes_in_no_break,"
            "game_bytes_out_no_break,line_break_bytes,text_in,text_out\r\n"
            "a.txt,1,13,23,13,8,3,9,true,0,0,11,6,2,MAN and man,[17 D2][15 04][17 D2]\r\n"
            "a.txt,2,1,1,1,1,0,1,false,13,8,0,0,1,,\r\n"
            "a.txt,3,13,13,8,8,0,,true,14,9,8,8,0,\"x [15 1e],\"\"y\"\"\",\"x [15 1e],\"\"y\"\"\"\r\n"
            "\"b, \"\"q\"\".txt\",1,6,8,6,3,1,3,false,0,0,5,2,1,while,[16 BE]\r\n");

  WriteFile("packed.txt", "[16 BE]\n{15 1E]x\n");
  const Outcome json = Run({"decompress", "packed.txt", "--report", "lines.json"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out, "while\n@Do you want to x\n");
  EXPECT_EQ(ReadFile("lines.json"),
            "{\"records\":[\n"
            "{\"file\":\"packed.txt\",\"line\":1,\"characters_in\":8,\"characters_out\":6,"
            "\"game_bytes_in\":3,\"game_bytes_out\":6,\"codes\":1,\"offset_in\":0,\"offset_out\":0,"
            "\"game_bytes_in_no_break\":2,\"game_bytes_out_no_break\":5,\"line_break_bytes\":1,"
            "\"text_in\":\"[16 BE]\",\"text_out\":\"while\"},\n"
            "{\"file\":\"packed.txt\",\"line\":2,\"characters_in\":9,\"characters_out\":18,"
            "\"game_bytes_in\":9,\"game_bytes_out\":18,\"codes\":1,\"offset_in\":3,\"offset_out\":6,"
            "\"game_bytes_in_no_break\":8,\"game_bytes_out_no_break\":17,\"line_break_bytes\":1,"
            "\"text_in\":\"{15 1E]x\",\"text_out\":\"@Do you want to x\"}\n"
            "],\n\"totals\":{\"pass\":\"decompress\",\"lossless\":false,\"characters_in\":17,"
            "\"characters_out\":24,\"codes\":2,\"game_bytes_in\":12,\"game_bytes_out\":24,"
            "\"saving_bytes\":-12,\"saving_percent\":-100.0,\"growth_bytes\":12,"
            "\"growth_percent\":100.0,\"lines\":2}}\n");
}

// The report's lossless figures are those of the rows the run takes: with
// a table of other rows, its own (a line that holds one of its codes has
// none), while a loaded copy of the built-in rows gives them as the
// built-in rows do.
TEST_F(PipelineTest, ReportGivesLosslessFiguresWithTheRowsOfATable) {
  WriteFile("a.txt", "MAN and man\nwhile\nx[16 01]\n");
  WriteFile("own.tbl", "1601=while\n1602=man\n");
  ASSERT_EQ(Run({"table", "-o", "copy.tbl"}).status, 0);
  auto report = [&](std::vector<std::string> args, const char* to) {
    args.insert(args.begin(), {"compress", "a.txt", "-o", "out.txt", "--report", to});
    const Outcome run = Run(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadFile(to);
  };
  const std::string builtIn = report({}, "built_in.json");
  EXPECT_EQ(report({"--table", "copy.tbl"}, "copy.json"), builtIn);
  const nlohmann::json own = nlohmann::json::parse(report({"--table", "own.tbl"}, "own.json"));
  ASSERT_EQ(own["records"].size(), 3u);
  EXPECT_EQ(own["records"][1]["text_out"], "[16 01]");
  // "MAN and [16 02]" and a line break; "[16 01]" and one.
  EXPECT_EQ(own["records"][0]["lossless_game_bytes"], 11);
  EXPECT_EQ(own["records"][1]["lossless_game_bytes"], 3);
  EXPECT_TRUE(own["records"][2]["lossless_game_bytes"].is_null());
  EXPECT_TRUE(own["totals"]["lossless_game_bytes"].is_null());
  EXPECT_EQ(own["totals"]["lines_without_lossless_form"], 1);
  const std::string csv = report({"--table", "own.tbl"}, "own.csv");
  EXPECT_NE(csv.find("\r\na.txt,2,6,8,6,3,1,3,false,"), std::string::npos) << csv;
}

// --lossless with --table writes the table's codes for its exact phrases
// and comes back through decompress with the same table; a text holding
// one of its codes is refused, --stats tells what --lossless would give
// with it, and check counts what --lossless refuses with it.
TEST_F(PipelineTest, LosslessRunsTheRowsOfATable) {
  WriteFile("own.tbl", "1601=while\n1602=man\n");
  WriteFile("a.txt", "MAN and man\nwhile\n");
  WriteFile("coded.txt", "x[16 01]\n");
  const Outcome packed = Run({"compress", "--lossless", "--table", "own.tbl", "a.txt", "-o", "-"});
  ASSERT_EQ(packed.status, 0) << packed.err;
  EXPECT_EQ(packed.out, "MAN and [16 02]\n[16 01]\n");
  WriteFile("packed.txt", packed.out);
  const Outcome back = Run({"decompress", "--table", "own.tbl", "packed.txt", "-o", "-"});
  EXPECT_EQ(back.out, "MAN and man\nwhile\n");

  const Outcome refused =
      Run({"compress", "--lossless", "--table", "own.tbl", "coded.txt", "-o", "out.txt"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("\"[16 01]\" reads as a code when decompressed"), std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(work() / "out.txt"));

  const Outcome stats =
      Run({"compress", "--table", "own.tbl", "a.txt", "-o", "out.txt", "--stats"});
  EXPECT_NE(stats.err.find("--lossless out: 14 game bytes"), std::string::npos) << stats.err;
  const Outcome json =
      Run({"compress", "--table", "own.tbl", "a.txt", "-o", "out.txt", "--stats=json"});
  EXPECT_EQ(nlohmann::json::parse(json.err)["lossless_game_bytes"], 14) << json.err;

  const Outcome check = Run({"check", "--table", "own.tbl", "--json", "coded.txt"});
  EXPECT_EQ(check.status, 1) << check.err;
  const std::string summary = check.out.substr(check.out.rfind("{\"type\":\"summary\""));
  EXPECT_EQ(nlohmann::json::parse(summary)["texts_without_lossless_form"], 1) << check.out;
}

// On dialogue of many lines and files, the records add up to what
// --stats=json says of the same run.
TEST_F(PipelineTest, ReportTotalsEqualTheStats) {
  const std::u16string dialogue = morvane::oracle::DialogueText(200'000, true, 7);
  WriteFile("one.txt", Utf8(dialogue.substr(0, 100'000)));
  WriteFile("two.txt", "\xEF\xBB\xBF" + Utf8(dialogue.substr(100'000)) + "\nMAN\rx[15 1e]\n");
  for (const std::vector<std::string>& pass :
       {std::vector<std::string>{"compress"}, {"compress", "--lossless"}, {"decompress"}}) {
    const bool lossless = pass.size() == 2;
    // two.txt holds a code, which --lossless refuses.
    std::vector<std::string> args = pass;
    args.insert(args.end(), {"one.txt", "--output-dir", "out", "--stats=json"});
    if (!lossless) args.emplace_back("two.txt");
    for (const char* report : {"lines.csv", "lines.json"}) {
      std::vector<std::string> withReport = args;
      withReport.insert(withReport.end(), {"--report", report});
      const Outcome run = Run(withReport);
      ASSERT_EQ(run.status, 0) << run.err;
      const nlohmann::json stats = nlohmann::json::parse(run.err);

      std::map<std::string, std::size_t> sums;
      std::size_t records = 0;
      if (std::string(report).ends_with(".json")) {
        const nlohmann::json json = nlohmann::json::parse(ReadFile(report));
        for (const auto& record : json["records"]) {
          for (const char* figure :
               {"characters_in", "characters_out", "game_bytes_in", "game_bytes_out", "codes"})
            sums[figure] += record[figure].get<std::size_t>();
          ++records;
        }
        for (const auto& [figure, value] : stats.items())
          EXPECT_EQ(json["totals"][figure], value) << figure;
        EXPECT_EQ(json["totals"]["lines"], records);
      } else {
        std::istringstream lines(ReadFile(report));
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
          ASSERT_TRUE(line.ends_with('\r'));  // RFC 4180 ends records with CR LF
          line.pop_back();
          std::vector<std::size_t> fields;
          std::istringstream cells(line.substr(line.find(',') + 1));
          // The figures come first; the texts after them may hold commas.
          for (std::string cell; fields.size() < 6 && std::getline(cells, cell, ',');)
            fields.push_back(cell.empty() || cell[0] > '9' ? 0 : std::stoul(cell));
          sums["characters_in"] += fields[1];
          sums["characters_out"] += fields[2];
          sums["game_bytes_in"] += fields[3];
          sums["game_bytes_out"] += fields[4];
          sums["codes"] += fields[5];
          ++records;
        }
      }
      EXPECT_GT(records, 1000u);
      for (const auto& [figure, sum] : sums)
        EXPECT_EQ(stats[figure], sum) << figure << " " << report;
      EXPECT_EQ(sums.size(), 5u);
      fs::remove_all(work() / "out");
    }
  }
}

TEST_F(PipelineTest, TableReadsBackAsTheDictionary) {
  const Outcome tbl = Run({"table"});
  EXPECT_EQ(tbl.status, 0) << tbl.err;
  const Outcome tsv = Run({"table", "--format", "tsv", "-o", "table.tsv"});
  EXPECT_EQ(tsv.status, 0) << tsv.err;
  const Outcome json = Run({"table", "--format", "json"});
  EXPECT_EQ(json.status, 0) << json.err;

  // Read as a table-driven tool reads a .tbl: split at the first "=" and
  // keep everything after it up to the LF.
  std::istringstream tblLines(tbl.out), tsvLines(ReadFile("table.tsv"));
  const nlohmann::json rows = nlohmann::json::parse(json.out);
  std::string header;
  std::getline(tsvLines, header);
  EXPECT_EQ(header, "code\tbytes\tphrase");
  ASSERT_EQ(rows.size(), morvane::kRowCount);
  std::size_t row = 0;
  for (std::string line, tsvLine; std::getline(tblLines, line); ++row) {
    ASSERT_LT(row, morvane::kRowCount);
    const morvane::Row& expected = morvane::kDictionary[row];
    const std::string code = Utf8(expected.code), phrase = Utf8(expected.phrase);
    const std::string bytes = code.substr(1, 2) + code.substr(4, 2);
    EXPECT_EQ(line.substr(0, line.find('=')), bytes);
    EXPECT_EQ(line.substr(line.find('=') + 1), phrase) << row;
    ASSERT_TRUE(std::getline(tsvLines, tsvLine));
    EXPECT_EQ(tsvLine, code + "\t" + bytes + "\t" + phrase);
    EXPECT_EQ(
        rows[row],
        (nlohmann::json{{"row", row + 1}, {"code", code}, {"bytes", bytes}, {"phrase", phrase}}));
  }
  EXPECT_EQ(row, morvane::kRowCount);
  EXPECT_TRUE(tbl.out.ends_with("\n"));
  EXPECT_EQ(tbl.out.find('\r'), std::string::npos);
  EXPECT_EQ(tbl.out.substr(0, 21), "151E=@Do you want to ");
}

// Multi-piece texts: every thread count gives the bytes one thread gives,
// on standard output and in a file, which the threads write from
// positions, a buffer at a time.
TEST_F(PipelineTest, ThreadsChangeNoResult) {
  const std::string plain = Utf8(morvane::oracle::DialogueText(1 << 20, true, 3));
  WriteFile("plain.txt", plain);
  WriteFile("packed.txt", Run({"compress", "plain.txt"}).out);
  for (const char* command : {"compress", "decompress", "check"}) {
    const bool writes = std::string(command) != "check";
    const std::string input = std::string(command) == "decompress" ? "packed.txt" : "plain.txt";
    const Outcome alone = Run({command, input, "--threads", "1"});
    EXPECT_LE(alone.status, 1) << alone.err;
    EXPECT_GT(alone.out.size(), 1000u);
    for (const char* threads : {"2", "5", "16"}) {
      const Outcome several = Run({command, input, "--threads", threads});
      EXPECT_EQ(several.status, alone.status);
      EXPECT_TRUE(several.out == alone.out) << command << " on " << threads << " threads";
      if (!writes) continue;
      EXPECT_EQ(Run({command, input, "--threads", threads, "-o", "out.txt"}).status, 0);
      EXPECT_TRUE(ReadFile("out.txt") == alone.out) << command << " into a file on " << threads;
      // Read in order from a pipe, and from standard input at its positions.
      const Outcome piped = Run(Launch{{command, "--threads", threads}, ReadFile(input), "|"});
      EXPECT_TRUE(piped.out == alone.out) << command << " from a pipe on " << threads;
      const Outcome redirected = Run(Launch{{command, "--threads", threads}, "", input});
      EXPECT_TRUE(redirected.out == alone.out) << command << " from '<' on " << threads;
    }
  }
}

// Standard input redirected from a file is read from where its position
// stands, as a read in order would, and is left at its end.
TEST_F(PipelineTest, StandardInputIsReadFromItsPosition) {
  const std::string plain = Utf8(morvane::oracle::DialogueText(1 << 18, false, 4));
  const std::size_t skipped = 1000;
  WriteFile("plain.txt", plain);
  WriteFile("rest.txt", plain.substr(skipped));
  const Outcome rest = Run({"compress", "rest.txt"});
  ASSERT_EQ(rest.status, 0) << rest.err;
  const fs::path tool = MORVANE_CLI_PATH;
  // dd moves the shared position without reading; the second dd shows
  // where the tool left it.
  const std::string command = "cd '" + work().string() + "' && { dd bs=" + std::to_string(skipped) +
                              " skip=1 count=0 2>/dev/null; '" + tool.string() +
                              "' compress > out.txt; cat > after.txt; } < plain.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(ReadFile("out.txt") == rest.out);
  EXPECT_EQ(ReadFile("after.txt"), "");
}

}  // namespace

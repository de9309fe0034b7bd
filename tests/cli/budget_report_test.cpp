// morvane-cli for build scripts that hold a script to its space and read
// what a run found: --max-bytes and --max-total-bytes, the report's
// offsets and texts, and check --json and -q.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <sstream>

#include "cli_fixture.h"
#include "coding/passes.h"
#include "support/dialogue_text.h"
#include "text/utf8.h"

namespace {

using namespace morvane::cli::testing;

// Compressed, the lines are 4, 3 and 6 game bytes, 16 with the breaks;
// --lossless keeps "MAN": 7 for the last line, 17 in all.
constexpr const char* kScript = "while here\nthere\r\nMAN and man";
// A code counts two game bytes. The first line is two codes, 4 bytes; the second a code and a
// letter, 3; the third three codes, 6, the middle one taking in both blanks around "and". With one
// byte for the LF and two for the CR LF that makes 4 + 1 + 3 + 2 + 6 = 16.
constexpr const char* kPacked = "[16 BE][15 9A]\n[15 BE]e\r\n[17 D2][15 04][17 D2]";
// "MAN" stays as three plain letters, so the last line is 3 + 2 + 2 = 7 bytes and the total 4 + 1
// + 3 + 2 + 7 = 17.
constexpr const char* kLossless = "[16 BE][15 9A]\n[15 BE]e\r\nMAN[15 04][17 D2]";

std::string Utf8(std::u16string_view text) {
  std::string bytes;
  morvane::text::AppendUtf8(text, bytes);
  return bytes;
}

// Takes the first list by value, so the caller's own stays as it was and calls can be nested to
// join three lists.
std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

// Crosses nine budgets with four ways of writing, 36 runs in all. A budget equal to the size
// passes and one byte less fails, which pins the limit as inclusive for a line and for a file, in
// the default pass and in the lossless one.
TEST_F(CliTest, ABudgetOverrunIsReportedAndNothingIsWritten) {
  const struct {
    std::vector<std::string> budget;
    std::string err;  // empty: within the budget
  } cases[] = {
      {{"--max-bytes", "7"}, ""},
      {{"--max-bytes", "6"}, ""},
      {{"--max-bytes", "5"}, "morvane-cli: s.txt:3: 6 game bytes, 1 over the 5 allowed\n"},
      {{"--max-bytes", "3"},
       "morvane-cli: s.txt:1: 4 game bytes, 1 over the 3 allowed\n"
       "morvane-cli: s.txt:3: 6 game bytes, 3 over the 3 allowed\n"},
      // The file's total counts its breaks as it writes them: LF one, CR LF two.
      {{"--max-total-bytes", "16"}, ""},
      {{"--max-total-bytes", "15"}, "morvane-cli: s.txt: 16 game bytes, 1 over the 15 allowed\n"},
      {{"--lossless", "--max-bytes", "7"}, ""},
      {{"--lossless", "--max-bytes", "6"},
       "morvane-cli: s.txt:3: 7 game bytes, 1 over the 6 allowed\n"},
      {{"--lossless", "--max-total-bytes", "16"},
       "morvane-cli: s.txt: 17 game bytes, 1 over the 16 allowed\n"},
  };
  // Each way a pass writes, and the file it writes.
  const struct {
    std::vector<std::string> args;
    std::string target;  // empty: standard output
  } writes[] = {
      {{"s.txt", "-o", "out.txt"}, "out.txt"},
      {{"--in-place", "s.txt"}, "s.txt"},
      {{"--output-dir", "packed", "s.txt"}, "packed/s.txt"},
      {{"s.txt"}, ""},
  };
  for (const auto& c : cases)
    for (const auto& write : writes) {
      // Earlier runs may have made this folder and, with --in-place, rewritten s.txt. Both are put
      // back first, so that what is found afterwards comes from this run.
      fs::remove_all(work() / "packed");
      WriteFile("s.txt", kScript);
      WriteFile("out.txt", "old");
      // Works because the cases that ask for the lossless pass name it first in their list.
      const bool lossless = c.budget.front() == "--lossless";
      const Outcome run = Run(Joined(Joined({"compress"}, c.budget), write.args));
      const std::string what = c.budget.back() + " " + write.args.front();
      const std::string result = lossless ? kLossless : kPacked;
      if (c.err.empty()) {
        EXPECT_EQ(run.status, 0) << what << run.err;
        EXPECT_EQ(run.err, "");
        // An empty target means the result went to standard output, so the same expected text is
        // looked for there.
        EXPECT_EQ(write.target.empty() ? run.out : ReadFile(write.target), result) << what;
        continue;
      }
      EXPECT_EQ(run.status, 1) << what;
      EXPECT_EQ(run.err, c.err) << what;
      EXPECT_EQ(run.out, "") << what;
      // Nothing written, no temporary file left, no folder made.
      EXPECT_EQ(ReadFile("s.txt"), kScript) << what;
      EXPECT_EQ(ReadFile("out.txt"), "old") << what;
      // out.txt is in the list because the test wrote it, whichever way the run was to write. A
      // "packed" folder or a temporary file would show as an extra name.
      EXPECT_EQ(Files(), (std::set<std::string>{"s.txt", "out.txt"})) << what;
    }
}

// A file's result is measured as it streams out in stretches, on many
// threads, and whole where it goes to standard output or check reads it:
// on dialogue of many lines all find the lines that a plain count finds.
TEST_F(CliTest, EveryWayOfMeasuringFindsTheSameLinesOverTheBudget) {
  const std::u16string text = morvane::oracle::DialogueText(1 << 20, false, 5);
  WriteFile("big.txt", Utf8(text));
  morvane::InString search;
  // The reference is the pass called in-process on the whole text, with its lines counted below
  // one by one.
  const std::u16string packed = morvane::cmp(search, text);
  constexpr std::size_t kAllowed = 40;
  std::string expected;
  std::size_t line = 0, over = 0;
  // Splits at CR LF alone, which is how the dialogue's breaks are written. After the last line
  // `begin` lands two past the end, and that ends the loop.
  for (std::size_t begin = 0; begin < packed.size(); ++line) {
    std::size_t end = packed.find(u"\r\n", begin);
    if (end == std::u16string::npos) end = packed.size();
    // Measured without the break, as --max-bytes does: a line of 43 game bytes is reported as 3
    // over the 40 allowed.
    const std::size_t bytes =
        morvane::GameByteSize(std::u16string_view(packed).substr(begin, end - begin));
    if (bytes > kAllowed)
      expected += "morvane-cli: big.txt:" + std::to_string(line + 1) + ": " +
                  std::to_string(bytes) + " game bytes, " + std::to_string(bytes - kAllowed) +
                  " over the 40 allowed\n";
    over += bytes > kAllowed;
    begin = end + 2;
  }
  // Keeps the comparison from passing on too few lines; with no line over the budget, an empty
  // message would match an empty message.
  ASSERT_GT(over, 10u);
  // The four ways are a file with the default number of threads, a file with one thread, standard
  // output, and check, which writes no result.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"compress", "big.txt", "-o", "out.txt"},
        {"compress", "big.txt", "-o", "out.txt", "--threads", "1"},
        {"compress", "big.txt"},
        {"check", "big.txt"}}) {
    const Outcome run = Run(Joined(args, {"--max-bytes", "40"}));
    EXPECT_EQ(run.status, 1) << args.back();
    // Compared as a plain condition and cut to 300 characters, so that a failure does not print
    // the long list of lines twice.
    EXPECT_TRUE(run.err == expected) << args.back() << "\n" << run.err.substr(0, 300);
  }
  // out.txt is absent because both runs that name it went over the budget.
  EXPECT_EQ(Files(), (std::set<std::string>{"big.txt"}));
}

TEST_F(CliTest, CheckHoldsWhatCompressGivesToTheBudget) {
  // Lines of 4, 3 and 4 game bytes compressed, 14 in all; nothing changes.
  WriteFile("s.txt", "while here\nthere\r\nand man");
  const struct {
    std::vector<std::string> budget;
    int status;
    std::string err;
  } cases[] = {
      {{"--max-bytes", "4", "--max-total-bytes", "14"}, 0, ""},
      {{"--max-bytes", "3"}, 1,
       "morvane-cli: s.txt:1: 4 game bytes, 1 over the 3 allowed\n"
       "morvane-cli: s.txt:3: 4 game bytes, 1 over the 3 allowed\n"},
      {{"--max-total-bytes", "13"}, 1, "morvane-cli: s.txt: 14 game bytes, 1 over the 13 allowed\n"},
  };
  for (const auto& c : cases) {
    // The total is 4 + 1 + 3 + 2 + 4 = 14: the LF after the first line adds one byte, the CR LF
    // after the second adds two.
    const Outcome run = Run(Joined({"check", "s.txt"}, c.budget));
    EXPECT_EQ(run.status, c.status) << c.budget.back();
    EXPECT_EQ(run.err, c.err);
    // -q takes away the words and leaves the exit status, which is what a build script acts on.
    const Outcome quiet = Run(Joined({"check", "-q", "s.txt"}, c.budget));
    EXPECT_EQ(quiet.status, c.status);
    EXPECT_EQ(quiet.out + quiet.err, "");
  }
}


// Parses one JSON value a line. A line that is not valid JSON makes the parser throw, which fails
// the calling test.
std::vector<nlohmann::json> JsonLines(const std::string& text) {
  std::vector<nlohmann::json> objects;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
  return objects;
}

// The report's texts hold no line breaks, so a file has to lose its own before it can equal those
// texts joined together.
std::string WithoutBreaks(std::string text) {
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return text;
}

// A pointer table's offsets: each line starts where the line before it
// ends, its break counted as the file writes it, and its texts are the
// files' own.
TEST_F(CliTest, TheReportsOffsetsAddUpToTheFilesLineByLine) {
  std::string dialogue = Utf8(morvane::oracle::DialogueText(60'000, true, 3));
  // Adds an LF and a lone CR to the dialogue, so that breaks of one byte are counted as well as
  // those of two.
  dialogue += "\nMAN\rlast";
  WriteFile("one.txt", dialogue);
  // The middle line is empty: it has no text, but still a record and a break that moves the next
  // offset on.
  WriteFile("two.txt", "while\r\n\r\nhere");
  const struct {
    std::string pass;
    std::vector<std::string> report;
  } cases[] = {
      {"compress", {"--report", "-"}},
      {"decompress", {"--report", "-"}},
      {"compress", {"--report", "lines.txt", "--report-format", "jsonl"}},
  };
  for (const auto& c : cases) {
    const Outcome run =
        Run(Joined({c.pass, "one.txt", "two.txt", "--output-dir", "out"}, c.report));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<nlohmann::json> report =
        JsonLines(c.report[1] == "-" ? run.out : ReadFile("lines.txt"));
    // Makes sure that the loop below has many lines to look at.
    ASSERT_GT(report.size(), 100u);
    ASSERT_TRUE(report.back().contains("totals"));
    std::map<std::string, std::string> texts;  // per file: "in", "out"
    // A map gives zero for a file it has not seen, so the first line of each file is expected at
    // offset 0.
    std::map<std::string, std::size_t> endIn, endOut, lines;
    // Stops before the last record, which holds the totals and belongs to no line.
    for (std::size_t k = 0; k + 1 < report.size(); ++k) {
      const nlohmann::json& record = report[k];
      const std::string file = record["file"];
      // Records of the two files go through one loop, and each file's lines are counted from 1 on
      // their own.
      EXPECT_EQ(record["line"], ++lines[file]);
      EXPECT_EQ(record["offset_in"], endIn[file]) << file << ":" << record["line"];
      EXPECT_EQ(record["offset_out"], endOut[file]) << file << ":" << record["line"];
      const std::size_t lineBreak = record["line_break_bytes"];
      EXPECT_EQ(record["game_bytes_in_no_break"].get<std::size_t>() + lineBreak,
                record["game_bytes_in"]);
      EXPECT_EQ(record["game_bytes_out_no_break"].get<std::size_t>() + lineBreak,
                record["game_bytes_out"]);
      endIn[file] += record["game_bytes_in"].get<std::size_t>();
      endOut[file] += record["game_bytes_out"].get<std::size_t>();
      texts[file + " in"] += record["text_in"].get<std::string>();
      texts[file + " out"] += record["text_out"].get<std::string>();
    }
    EXPECT_EQ(lines["two.txt"], 3u);
    for (const char* file : {"one.txt", "two.txt"}) {
      EXPECT_EQ(texts[std::string(file) + " in"], WithoutBreaks(ReadFile(file))) << file;
      EXPECT_EQ(texts[std::string(file) + " out"], WithoutBreaks(ReadFile(fs::path("out") / file)))
          << file;
    }
    // The last line of each file ends where the file does.
    const Outcome stats = Run({c.pass, "one.txt", "two.txt", "--stats=json", "--output-dir", "o2"});
    // A second run without a report gives an independent total: the two files' last offsets have
    // to add up to it.
    EXPECT_EQ(nlohmann::json::parse(stats.err)["game_bytes_out"], endOut["one.txt"] + endOut["two.txt"]);
    fs::remove_all(work() / "out");
    fs::remove_all(work() / "o2");
  }
}

// A result goes to standard output by default or by "-o -"; either way the report would be mixed
// into it, so both are refused as usage errors.
TEST_F(CliTest, AReportOnStandardOutputNeedsTheResultElsewhere) {
  WriteFile("s.txt", kScript);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"compress", "s.txt", "--report", "-"},
        {"decompress", "s.txt", "-o", "-", "--report", "-"}}) {
    const Outcome misused = Run(args);
    EXPECT_EQ(misused.status, 2);
    EXPECT_EQ(misused.out, "");
    // Compares the first line alone, since a usage error goes on to say where the help is.
    EXPECT_EQ(misused.err.substr(0, misused.err.find('\n')),
              "morvane-cli: --report - needs the result to go elsewhere (-o, --in-place or "
              "--output-dir)");
  }
  // A report held back from a run that fails is never shown.
  const Outcome over = Run({"compress", "s.txt", "-o", "out.txt", "--report", "-", "--max-bytes", "1"});
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.out, "");
}

TEST_F(CliTest, StatsJsonAfterABlankIsStatsEqualsJson) {
  WriteFile("s.txt", kScript);
  const Outcome joined = Run({"compress", "--stats=json", "s.txt", "-o", "a.txt"});
  // The word after --stats has to be taken as its format and not as an input file's name.
  const Outcome apart = Run({"compress", "--stats", "json", "s.txt", "-o", "b.txt"});
  EXPECT_EQ(apart.status, 0) << apart.err;
  EXPECT_EQ(apart.err, joined.err);
  EXPECT_EQ(nlohmann::json::parse(apart.err)["lossless_game_bytes"], 17);
}

// Pairs each set of files with the types of the objects expected, in order. Status 1 stands for
// places or lines over budget and 2 for a file that could not be read, and 2 wins where both
// occur.
TEST_F(CliTest, CheckJsonIsOneObjectAPlaceAndASummaryLast) {
  WriteFile("s.txt", "MAN and Man\nfine here\n");
  WriteFile("clean.txt", "while\n");
  const struct {
    std::vector<std::string> files;
    int status;
    std::vector<std::string> types;
    std::size_t checked, unreadable;
  } cases[] = {
      {{"clean.txt"}, 0, {"summary"}, 1, 0},
      {{"s.txt", "--max-bytes", "5"}, 1, {"place", "place", "over_budget", "summary"}, 1, 0},
      {{"missing.txt", "s.txt"}, 2, {"place", "place", "summary"}, 1, 1},
      {{"missing.txt"}, 2, {"summary"}, 0, 1},
  };
  for (const auto& c : cases) {
    const Outcome run = Run(Joined({"check", "--json"}, c.files));
    EXPECT_EQ(run.status, c.status) << c.files.front();
    const std::vector<nlohmann::json> objects = JsonLines(run.out);
    std::vector<std::string> types;
    for (const nlohmann::json& object : objects) types.push_back(object["type"]);
    EXPECT_EQ(types, c.types) << run.out;
    // Without objects there is no last one to take as the summary; the comparison of types above
    // has failed by then.
    if (objects.empty()) continue;
    const nlohmann::json& summary = objects.back();
    EXPECT_EQ(summary["checked"], c.checked);
    EXPECT_EQ(summary["unreadable"], c.unreadable);
    EXPECT_EQ(summary["status"], c.status);
    EXPECT_EQ(summary["places"], std::count(types.begin(), types.end(), "place"));
    if (types.front() == "place") {
      // The first place is "MAN" at column 1. "Man" comes after eight characters, "MAN and ", so
      // it is at column 9.
      const nlohmann::json& second = objects[1];
      EXPECT_EQ(second["file"], "s.txt");
      EXPECT_EQ(second["line"], 1);
      EXPECT_EQ(second["column"], 9);
      EXPECT_EQ(second["text"], "Man");
      EXPECT_EQ(second["comes_back_as"], "man");
    }
    // Quiet has to hold back the JSON run's findings too, while the exit status stays the same for
    // every set of files.
    const Outcome quiet = Run(Joined({"check", "-q"}, c.files));
    EXPECT_EQ(quiet.status, c.status);
    EXPECT_EQ(quiet.out, "");
  }
  // The summary in words never says every text came back when one was not read.
  const Outcome missing = Run({"check", "missing.txt"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out,
            "0 places in the 0 files checked; not checked: 1 file that could not be read\n");
}

}  // namespace

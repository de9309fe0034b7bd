// morvane-cli train end to end: the table it writes is one the other
// commands take, and the savings it prints are what they measure.
#include <regex>

#include "cli/cli_fixture.h"
#include "text/utf8.h"
#include "training/invented_script.h"

namespace morvane::cli::testing {
namespace {

using morvane::testing::InventedScript;

std::string Utf8(std::u16string_view text) {
  std::string bytes;
  text::AppendUtf8(text, bytes);
  return bytes;
}

// "N bytes (P%)" of the line of `figures` that starts with `label`, after
// the line that starts with `block`.
std::string SavingIn(const std::string& figures, const std::string& block,
                     const std::string& label) {
  // The search starts at the block's title because both blocks use the same labels; from the top,
  // the held-out figures would be read from the first block. A missing title or label comes back
  // as "no ...", which equals no saving, so the caller's comparison fails and shows what was
  // absent.
  const std::size_t from = figures.find(block);
  if (from == std::string::npos) return "no " + block;
  // `label` enters the pattern unescaped, so it must hold no character with a special meaning
  // there, such as a bracket.
  const std::regex saving(label + " +(-?[0-9]+ bytes \\([0-9.]+%\\))");
  std::smatch found;
  // `found` keeps iterators into the searched string, so that string needs a name and must outlive
  // it.
  const std::string rest = figures.substr(from);
  return std::regex_search(rest, found, saving) ? found[1].str() : "no " + label;
}

// Captures the same form as SavingIn, "N bytes (P%)", so the two results can be compared as
// strings.
std::string StatsSaving(const std::string& stats) {
  std::smatch found;
  return std::regex_search(stats, found, std::regex("saving: +(-?[0-9]+ bytes \\([0-9.]+%\\))"))
             ? found[1].str()
             : "no saving in " + stats;
}

TEST_F(CliTest, TrainWritesATableTheOtherCommandsTakeAndTellsWhatTheyMeasure) {
  // The two seeds draw different lines from the same few words, so the held-out text is new to the
  // trainer but in the same language.
  WriteFile("script.txt", Utf8(InventedScript(300, 11)));
  WriteFile("held.txt", Utf8(InventedScript(200, 12)));
  const Outcome trained = Run({"train", "script.txt", "-o", "t.tbl", "--test", "held.txt"});
  ASSERT_EQ(trained.status, 0) << trained.err;
  EXPECT_EQ(trained.err, "");
  const std::string table = ReadFile("t.tbl");
  // regex_match must cover the whole file, so a single row with a lower-case digit, a phrase of 2
  // or 17 characters or no line feed fails it.
  EXPECT_TRUE(std::regex_match(table, std::regex("([0-9A-F]{4}=[ -~]{3,16}\n)+")));

  // table --check reads it without a problem: it differs, nothing more.
  const Outcome checked = Run({"table", "--check", "t.tbl"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.err, "");

  for (const auto& [file, block] : {std::pair<std::string, std::string>{"script.txt", "trained on"},
                                    {"held.txt", "held out"}}) {
    const Outcome builtIn = Run({"compress", "--stats", file, "-o", "out.txt"});
    // This run comes second because it overwrites out.txt, which the decompression below reads
    // with the same table.
    const Outcome mine = Run({"compress", "--table", "t.tbl", "--stats", file, "-o", "out.txt"});
    ASSERT_EQ(mine.status, 0) << mine.err;
    // The printed figures are compared as text, so the byte count and the rounding of the
    // percentage must both agree.
    EXPECT_EQ(SavingIn(trained.out, block, "built-in table saving:"), StatsSaving(builtIn.err));
    EXPECT_EQ(SavingIn(trained.out, block, "trained table saving:"), StatsSaving(mine.err));
    const Outcome back = Run({"decompress", "--table", "t.tbl", "out.txt"});
    EXPECT_EQ(back.out, ReadFile(file));
  }

  // Without -o the table goes to standard output and the figures to
  // standard error.
  const Outcome toStandardOutput = Run({"train", "script.txt", "--test", "held.txt"});
  EXPECT_EQ(toStandardOutput.status, 0);
  // The script is trained on a second time here, so this also requires that equal input gives an
  // equal table.
  EXPECT_EQ(toStandardOutput.out, table);
  EXPECT_EQ(toStandardOutput.err, trained.out);
}

TEST_F(CliTest, TrainForLosslessWritesATableThatReadsBack) {
  WriteFile("script.txt", Utf8(InventedScript(200, 13)));
  const Outcome trained = Run({"train", "--lossless", "script.txt", "-o", "t.tbl"});
  ASSERT_EQ(trained.status, 0) << trained.err;
  EXPECT_NE(trained.out.find("trained on (--lossless): 1 file"), std::string::npos) << trained.out;
  EXPECT_EQ(Run({"table", "--check", "t.tbl"}).err, "");
  // Four digits and "=" come before each phrase, hence the 5: for "151E=the " at 0, `end` is 9 and
  // the phrase is the 4 characters from 5. Each phrase must occur in the script in the same letter
  // case. The condition sets `end`, and the loop stops when no line feed is left.
  for (std::size_t at = 0, end; (end = ReadFile("t.tbl").find('\n', at)) != std::string::npos;
       at = end + 1)
    EXPECT_NE(ReadFile("script.txt").find(ReadFile("t.tbl").substr(at + 5, end - at - 5)),
              std::string::npos);
}

TEST_F(CliTest, TrainRefusesWhatItCannotReadOrTrainOn) {
  WriteFile("script.txt", Utf8(InventedScript(100, 14)));
  // Seven different letters, once each: no phrase repeats, so there is nothing to make a row of.
  WriteFile("tiny.txt", "abcdefg\r\n");
  // 0xC3 opens a two-byte sequence, but "(" is no continuation byte, so the text is invalid on its
  // first line.
  WriteFile("bad.txt", "caf\xC3(\r\n");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"train", "missing.txt", "-o", "t.tbl"},
       "cannot read 'missing.txt': No such file or directory"},
      {{"train", "script.txt", "--test", "missing.txt", "-o", "t.tbl"},
       "cannot read 'missing.txt': No such file or directory"},
      {{"train", "tiny.txt", "-o", "t.tbl"},
       "no phrase of 3 to 16 characters occurs often enough in the scripts to make a row; no "
       "table written"},
  };
  for (const auto& c : cases) {
    const Outcome refused = Run(c.args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "morvane-cli: " + c.message + "\n");
    EXPECT_EQ(refused.out, "");
    // The cases share one directory and one output name, so a table written by any of them would
    // also show in those after it.
    EXPECT_FALSE(fs::exists(work() / "t.tbl"));
  }
  const Outcome bad = Run({"train", "bad.txt", "-o", "t.tbl"});
  EXPECT_EQ(bad.status, 1);
  // Only the file name and the line are fixed here; the column and the wording may change without
  // breaking the test.
  EXPECT_TRUE(bad.err.starts_with("morvane-cli: bad.txt:1:")) << bad.err;
  EXPECT_FALSE(fs::exists(work() / "t.tbl"));
}

}  // namespace
}  // namespace morvane::cli::testing

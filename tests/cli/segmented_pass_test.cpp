// A default pass goes a segment at a time: whatever the segments, from a
// named file, a pipe and a redirected file, into a file and onto standard
// output, its output, status and messages are those of the pass over the
// whole text, which --stats still makes.  Small segments (through the
// environment) cut the scripts often, and the scripts below make segments
// that do not stand, a text with no place to end one, and refusals found
// past the first segments.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

#include "cli/commands/pass_text.h"
#include "cli/commands/segmented_pass.h"
#include "cli/script_text/file_text.h"
#include "cli/script_text/positional_reading.h"
#include "cli/script_text/text_writer.h"
#include "cli_fixture.h"
#include "support/dialogue_text.h"
#include "text/utf8.h"

namespace {

using namespace morvane::cli::testing;

std::string Utf8(std::u16string_view text) {
  std::string bytes;
  morvane::text::AppendUtf8(text, bytes);
  return bytes;
}

std::string Repeated(const std::string& bytes, std::size_t times) {
  std::string out;
  for (std::size_t k = 0; k < times; ++k) out += bytes;
  return out;
}

// Dialogue with its breaks as LF, CR LF and lone CR by turns, so that
// segments end beside every kind and between a CR and its LF.
std::string MixedBreaks(std::size_t units) {
  std::string out;
  int turn = 0;
  for (char byte : Utf8(morvane::oracle::DialogueText(units, true))) {
    if (byte == '\r') continue;
    if (byte == '\n') {
      out += turn == 0 ? "\n" : turn == 1 ? "\r\n" : "\r";
      turn = (turn + 1) % 3;
    } else {
      out += byte;
    }
  }
  return out;
}

struct Script {
  const char* name;
  std::vector<std::string> args;  // the pass and its options, before the input
  std::string bytes;
  bool refused = false;
};

const std::vector<Script>& Scripts() {
  static const std::vector<Script> scripts = {
      {"Dialogue", {"compress"}, Utf8(morvane::oracle::DialogueText(200000, false))},
      {"DialogueWithConfusables", {"compress"}, Utf8(morvane::oracle::DialogueText(200000, true))},
      {"MixedBreaks", {"compress"}, MixedBreaks(150000)},
      {"ByteOrderMarkAndLf",
       {"decompress"},
       "\xEF\xBB\xBF" + Repeated("[15 1E]go? [16 7F] caf\xC3\xA9\n", 6000)},
      {"Windows1252",
       {"compress", "--encoding", "windows-1252"},
       Repeated("Do you want to go, caf\xE9?\r\n\x85 I SAID HELLO\r\n", 5000)},
      // Every line starts with a look-alike of row 0's code: the scans of
      // its row that enter a segment there disagree, so no segment but
      // the first stands, and the row is followed through the whole text.
      {"LookAlikeAtEveryLineStart", {"decompress"}, Repeated("{15 1E]xxxxxxx\n", 20000)},
      // No cut point and no safe position anywhere: no segment can end.
      {"NoPlaceToEnd", {"compress"}, Repeated("thank you going to and the what the you ", 8000)},
      // A line without cut points, cut at safe positions only.
      {"OneLongLine", {"compress"}, Repeated("@Do you want to go, man. I said hello. ", 8000)},
      {"Empty", {"compress"}, ""},
      // Refused late: invalid UTF-8, and a character outside Windows-1252
      // early with invalid UTF-8 late, which is the one told.
      {"InvalidUtf8Late",
       {"compress"},
       Repeated("I SAID HELLO\n", 20000) + "bad \xE2\x82 bytes\n",
       true},
      {"OutsideEarlyInvalidLate",
       {"decompress"},
       "x\xE2\x86\x92y\n" + Repeated("[15 1E]go?\n", 20000) + "\xFF\n",
       true},
      {"NulLate", {"compress"}, Repeated("I SAID HELLO\n", 20000) + std::string(1, '\0'), true},
      // Windows-1252 refuses only a NUL and a UTF-16 mark at the start.
      {"Windows1252NulLate",
       {"compress", "--encoding", "windows-1252"},
       Repeated("caf\xE9 I SAID HELLO\r\n", 40000) + std::string(1, '\0') + "x\r\n",
       true},
      {"Windows1252Utf16Mark",
       {"compress", "--encoding", "windows-1252"},
       "\xFF\xFE" + Repeated("caf\xE9 I SAID HELLO\r\n", 40000),
       true},
  };
  return scripts;
}

class SegmentedPassTest : public CliTest, public ::testing::WithParamInterface<std::size_t> {
 protected:
  void TearDown() override {
    unsetenv("MORVANE_SEGMENT_BYTES");
    CliTest::TearDown();
  }
};

TEST_P(SegmentedPassTest, WritesWhatTheWholeTextsPassWrites) {
  const Script& script = Scripts()[GetParam()];
  WriteFile("in.txt", script.bytes);
  std::vector<std::string> whole = script.args;
  whole.insert(whole.end(), {"in.txt", "--stats"});
  // With --stats the text is passed whole; the figures go to standard
  // error, and only when the run succeeds.
  const Outcome expected = Run(whole);
  ASSERT_EQ(expected.status == 0, !script.refused) << expected.err;
  for (const char* segmentBytes : {"1000", "65536", ""}) {
    if (*segmentBytes != '\0')
      setenv("MORVANE_SEGMENT_BYTES", segmentBytes, 1);
    else
      unsetenv("MORVANE_SEGMENT_BYTES");
    for (const char* from : {"named", "|", "<"})
      for (const bool toFile : {true, false}) {
        SCOPED_TRACE(testing::Message()
                     << "segments of " << segmentBytes << " bytes, input " << from
                     << (toFile ? ", into a file" : ", onto standard output"));
        std::vector<std::string> args = script.args;
        if (toFile) args.insert(args.end(), {"-o", "out.txt"});
        Launch launch{args};
        if (std::string(from) == "named") {
          launch.args.push_back("in.txt");
        } else {
          launch.input = script.bytes;
          launch.standardInput = std::string(from) == "|" ? "|" : "";
        }
        const Outcome run = Run(launch);
        EXPECT_EQ(run.status, expected.status);
        if (expected.status == 0) {
          EXPECT_EQ(run.err, "");
          EXPECT_TRUE((toFile ? ReadFile("out.txt") : run.out) == expected.out)
              << "the outputs differ";
          if (toFile) {
            EXPECT_EQ(run.out, "");
          }
        } else {
          EXPECT_EQ(run.out, "");
          // The messages name the input as the run did.
          const std::string name = std::string(from) == "named" ? "in.txt" : "<stdin>";
          std::string err = expected.err;
          if (name != "in.txt") err.replace(err.find("in.txt"), 6, name);
          EXPECT_EQ(run.err, err);
          EXPECT_EQ(Files(), (std::set<std::string>{"in.txt"}));
        }
        fs::remove(work() / "out.txt");
      }
  }
}

// A target written through shows what is written as it comes, as
// standard output does: a refusal found late leaves nothing there either.
TEST_F(SegmentedPassTest, LeavesNothingOnATargetWrittenThrough) {
  setenv("MORVANE_SEGMENT_BYTES", "1000", 1);
  WriteFile("in.txt", Repeated("I SAID HELLO\n", 20000) + "\xFF\n");
  const Outcome run = Run({"compress", "in.txt", "-o", "/dev/stdout"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "morvane-cli: in.txt:20001:1: invalid UTF-8: bytes FF\n");
}

// A regular file onto standard output is read twice from its positions,
// checked and then passed in segments: a file that reads otherwise the
// second time, though its size and times say nothing changed, or whose
// times change by the end, is refused, and what standard output holds by
// then is the start of the result of the bytes first read, never of other
// bytes.
TEST_F(SegmentedPassTest, ARegularFileOntoStandardOutputIsPassedAsItWasChecked) {
  using morvane::Pass;
  struct Case {
    const char* name;
    Pass pass;
    std::string bytes;
  };
  const Case scripts[] = {
      {"Dialogue", Pass::Compress, Utf8(morvane::oracle::DialogueText(20000, false))},
      // No segment but the first stands: the rest is read whole.
      {"LookAlikeAtEveryLineStart", Pass::Decompress, Repeated("{15 1E]xxxxxxx\n", 2000)},
  };
  enum class Change { None, BytesAfterTheCheck, TimesByTheEnd };
  for (const Case& script : scripts)
    for (const Change change : {Change::None, Change::BytesAfterTheCheck, Change::TimesByTheEnd}) {
      SCOPED_TRACE(testing::Message() << script.name << ", change " << static_cast<int>(change));
      std::size_t codes = 0;
      const morvane::cli::FileBytes text =
          morvane::cli::ReadFileText<char>(script.bytes, morvane::cli::Encoding::Utf8);
      std::string expected;
      morvane::cli::WriteFileText(
          morvane::cli::PassText(script.pass, text.text.view(), codes), text.format,
          [&](std::string_view bytes) { expected += bytes; });

      // The file: its bytes read once whole, then others of the same size.
      std::string bytes = script.bytes;
      std::size_t read = 0;
      bool changed = false;
      std::mutex lock;
      morvane::cli::FileAtPositions file;
      file.readAt = [&](char* into, std::size_t size, std::uint64_t offset) {
        const std::lock_guard guard(lock);
        if (read >= bytes.size() && change == Change::BytesAfterTheCheck && !changed) {
          bytes[bytes.size() / 2] = bytes[bytes.size() / 2] == 'e' ? 'a' : 'e';
          changed = true;
        }
        offset = std::min<std::uint64_t>(offset, bytes.size());
        const std::size_t given = std::min<std::size_t>(size, bytes.size() - offset);
        std::memcpy(into, bytes.data() + offset, given);
        read += given;
        return given;
      };
      file.unchanged = [&] {
        const std::lock_guard guard(lock);
        return change != Change::TimesByTheEnd || read < 2 * bytes.size();
      };
      const morvane::cli::ReadMore more = [](char*, std::size_t) -> std::size_t {
        throw std::logic_error("a regular file read in order");
      };
      const morvane::cli::ReadWholeText readWhole =
          [&](const morvane::cli::ReadMore& again, const morvane::cli::FileAtPositions* from,
              std::size_t told) {
            return from != nullptr
                       ? morvane::cli::ReadRegularFileText<char>(*from, told, again,
                                                                 morvane::cli::Encoding::Utf8)
                       : morvane::cli::ReadFileText<char>(again, morvane::cli::Encoding::Utf8,
                                                          told);
          };

      // Standard output into a file for the pass.
      const std::string outPath = (work() / "out.txt").string();
      std::fflush(stdout);
      const int saved = dup(STDOUT_FILENO);
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ASSERT_GE(out, 0);
      dup2(out, STDOUT_FILENO);
      close(out);
      bool refused = false;
      try {
        morvane::cli::PassKeptInSegments(script.pass, {}, morvane::cli::Encoding::Utf8,
                                         script.bytes.size(), more, &file, readWhole, 1000, codes);
      } catch (const morvane::cli::InputChanged&) {
        refused = true;
      }
      dup2(saved, STDOUT_FILENO);
      close(saved);
      const std::string shown = ReadFile("out.txt");

      EXPECT_EQ(refused, change != Change::None);
      if (refused)
        EXPECT_TRUE(expected.starts_with(shown)) << "standard output holds other bytes";
      else
        EXPECT_TRUE(shown == expected) << "the outputs differ";
    }
}

std::string ScriptName(const ::testing::TestParamInfo<std::size_t>& info) {
  return Scripts()[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, SegmentedPassTest,
                         ::testing::Range<std::size_t>(0, Scripts().size()), ScriptName);

}  // namespace

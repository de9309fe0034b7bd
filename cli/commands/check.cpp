#include "cli/commands/check.h"

#include <string>

#include "cli/commands/line_diff.h"
#include "cli/commands/pass_text.h"
#include "cli/commands/problem_message.h"
#include "cli/files/file_descriptor_io.h"
#include "cli/script_text/file_text.h"
#include "cli/script_text/positional_reading.h"
#include "cli/script_text/quoted.h"
#include "cli/script_text/text_lines.h"
#include "coding/passes.h"

namespace morvane::cli {
namespace {

constexpr int kChanges = 1;
constexpr int kTrouble = 2;

// Places found are handed on once about this many bytes are ready.
constexpr std::size_t kWriteBytes = 64 * 1024;

std::string Counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

struct Findings {
  std::size_t places = 0;
  std::size_t lines = 0;
  std::size_t withoutLosslessForm = 0;  // texts that hold a code
};

std::string Summary(const Findings& found) {
  if (found.places == 0)
    return "0 places: compress, then decompress, gives every text back as written\n";
  std::string summary = Counted(found.places, "place", "places") + " in " +
                        Counted(found.lines, "line", "lines") +
                        " would come back different; compress --lossless keeps a text as written";
  if (found.withoutLosslessForm > 0)
    summary += ", but refuses " +
               Counted(found.withoutLosslessForm, "text that holds", "texts that hold") +
               " a code, as above";
  return summary + "\n";
}

// Takes a result and keeps nothing of it: check wants only the pass's
// verdict.
class Discarded final : public ResultSink {
 public:
  void Append(std::u16string_view, std::size_t) override {}
};

// Whether compress --lossless refuses `text`: the verdict of its own
// search, which may find a form that comes back although the text as
// written holds a stretch that decompress reads as a code.
bool LosslessRefuses(InString& search, std::u16string_view text,
                     const EngineSettings& settings) {
  if (text.size() > kLosslessMaxUnits) return true;
  Discarded nothing;
  return RunPass(Pass::LosslessCompress, settings, search, text, nothing)
      .expandableCode.has_value();
}

// Lists the places of one input on standard output.
void CheckText(const Job& job, std::u16string_view text, const EngineSettings& settings,
               Findings& found) {
  InString search;
  const std::u16string back = RunPass(Pass::Decompress, settings, search,
                                      RunPass(Pass::Compress, settings, search, text).text)
                                  .text;
  if (back == text) return;
  if (LosslessRefuses(search, text, settings)) ++found.withoutLosslessForm;

  std::string listing;
  LineCursor lines(text), backs(back);
  std::size_t number = 0;
  for (std::u16string_view line, lineBack; lines.Next(line) && backs.Next(lineBack);) {
    ++number;
    const std::vector<ChangedStretch> places = DiffLine(line, lineBack);
    if (places.empty()) continue;
    ++found.lines;
    found.places += places.size();
    for (const ChangedStretch& place : places)
      listing +=
          job.name + ':' + std::to_string(number) + ':' + std::to_string(place.begin + 1) + ": " +
          Quoted(line.substr(place.begin, place.end - place.begin)) + " comes back as " +
          Quoted(lineBack.substr(place.otherBegin, place.otherEnd - place.otherBegin)) + '\n';
    if (listing.size() >= kWriteBytes) {
      WriteStandardOutput(listing);
      listing.clear();
    }
  }
  WriteStandardOutput(listing);
}

}  // namespace

int RunCheck(const Options& options, std::ostream& diagnostics) {
  const EngineSettings settings{options.threads};
  Findings found;
  bool trouble = false;
  for (const Job& job : options.jobs) {
    try {
      const FileText input = ReadFileText(ReadInput(job.input), options.encoding);
      CheckText(job, input.text, settings, found);
    } catch (...) {
      diagnostics << DescribeCaughtException(job.name);
      trouble = true;
    }
  }
  try {
    WriteStandardOutput(Summary(found));
  } catch (...) {
    diagnostics << DescribeCaughtException("");
    trouble = true;
  }
  return trouble ? kTrouble : found.places > 0 ? kChanges : 0;
}

}  // namespace morvane::cli

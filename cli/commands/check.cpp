#include "cli/commands/check.h"

#include <nlohmann/json.hpp>

#include <string>

#include "cli/commands/budgets.h"
#include "cli/commands/line_diff.h"
#include "cli/commands/pass_text.h"
#include "cli/commands/problem_message.h"
#include "cli/files/file_descriptor_io.h"
#include "cli/script_text/file_text.h"
#include "cli/script_text/positional_reading.h"
#include "cli/script_text/quoted.h"
#include "cli/script_text/text_lines.h"
#include "coding/passes.h"
#include "text/utf8.h"

namespace morvane::cli {
namespace {

constexpr int kChanges = 1;
constexpr int kTrouble = 2;

// Places found are handed on once about this many bytes are ready.
constexpr std::size_t kWriteBytes = 64 * 1024;

std::string Counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Utf8(std::u16string_view text) {
  std::string bytes;
  text::AppendUtf8(text, bytes);
  return bytes;
}

// A file name need not be UTF-8; JSON has to be.
std::string Dump(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

struct Findings {
  std::size_t files = 0;
  std::size_t unreadable = 0;  // could not be read, or the check ran out of memory
  std::size_t refused = 0;     // not text the passes take
  std::size_t places = 0;
  std::size_t lines = 0;
  std::size_t withoutLosslessForm = 0;  // texts that hold a code
  std::size_t linesOverBudget = 0;
  std::size_t filesOverBudget = 0;
  std::size_t checked() const { return files - unreadable - refused; }
};

std::string Summary(const Findings& found) {
  std::string summary;
  const bool allChecked = found.checked() == found.files;
  if (found.places == 0) {
    summary = allChecked
                  ? "0 places: compress, then decompress, gives every text back as written"
                  : "0 places in the " + Counted(found.checked(), "file", "files") + " checked";
  } else {
    summary = Counted(found.places, "place", "places") + " in " +
              Counted(found.lines, "line", "lines") +
              " would come back different; compress --lossless keeps a text as written";
    if (found.withoutLosslessForm > 0)
      summary += ", but refuses " +
                 Counted(found.withoutLosslessForm, "text that holds", "texts that hold") +
                 " a code, as above";
  }
  if (!allChecked) {
    summary += "; not checked: ";
    if (found.unreadable > 0)
      summary += Counted(found.unreadable, "file that could not be read",
                         "files that could not be read");
    if (found.unreadable > 0 && found.refused > 0) summary += " and ";
    if (found.refused > 0) summary += Counted(found.refused, "refused file", "refused files");
  }
  if (found.linesOverBudget > 0)
    summary += "; " + Counted(found.linesOverBudget, "line", "lines") + " over --max-bytes";
  if (found.filesOverBudget > 0)
    summary += "; " + Counted(found.filesOverBudget, "file", "files") + " over --max-total-bytes";
  return summary + "\n";
}

nlohmann::ordered_json SummaryJson(const Findings& found, int status) {
  return {{"type", "summary"},
          {"files", found.files},
          {"checked", found.checked()},
          {"unreadable", found.unreadable},
          {"refused", found.refused},
          {"places", found.places},
          {"lines", found.lines},
          {"texts_without_lossless_form", found.withoutLosslessForm},
          {"lines_over_budget", found.linesOverBudget},
          {"files_over_budget", found.filesOverBudget},
          {"status", status}};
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

// Writes what check finds, in the form the command line asks for.
class Listing {
 public:
  Listing(CheckOutput output, std::ostream& diagnostics)
      : output_(output), diagnostics_(diagnostics) {}

  void Place(const std::string& file, std::size_t line, std::size_t column,
             std::u16string_view text, std::u16string_view back) {
    if (output_ == CheckOutput::Quiet) return;
    if (output_ == CheckOutput::Json)
      pending_ += Dump({{"type", "place"},
                        {"file", file},
                        {"line", line},
                        {"column", column},
                        {"text", Utf8(text)},
                        {"comes_back_as", Utf8(back)}}) +
                  '\n';
    else
      pending_ += file + ':' + std::to_string(line) + ':' + std::to_string(column) + ": " +
                  Quoted(text) + " comes back as " + Quoted(back) + '\n';
    if (pending_.size() >= kWriteBytes) Flush();
  }

  // A line or file over its budget: a message on standard error, as
  // compress gives it, or an object among the places.
  void OverBudget(const std::string& file, const Overrun& overrun) {
    if (output_ == CheckOutput::Quiet) return;
    if (output_ == CheckOutput::Json) {
      pending_ +=
          Dump({{"type", "over_budget"},
                {"file", file},
                {"line", overrun.line ? nlohmann::ordered_json(overrun.line)
                                      : nlohmann::ordered_json(nullptr)},
                {"budget", overrun.line ? "max-bytes" : "max-total-bytes"},
                {"game_bytes", overrun.gameBytes},
                {"allowed", overrun.allowed},
                {"over", overrun.gameBytes - overrun.allowed}}) +
          '\n';
      return;
    }
    Flush();
    diagnostics_ << OverrunMessage(file, overrun);
  }

  void Summary(const Findings& found, int status) {
    if (output_ == CheckOutput::Quiet) return;
    pending_ += output_ == CheckOutput::Json ? Dump(SummaryJson(found, status)) + '\n'
                                             : cli::Summary(found);
    Flush();
  }

  void Flush() {
    WriteStandardOutput(pending_);
    pending_.clear();
  }

 private:
  const CheckOutput output_;
  std::ostream& diagnostics_;
  std::string pending_;
};

// Lists the places of one input, and the lines and file over a budget.
void CheckText(const Job& job, const FileText& input, const Options& options,
               const EngineSettings& settings, Findings& found, Listing& listing) {
  const std::u16string_view text = input.text;
  InString search;
  const std::u16string compressed = RunPass(Pass::Compress, settings, search, text).text;
  const std::u16string back = RunPass(Pass::Decompress, settings, search, compressed).text;
  const std::vector<Overrun> overruns =
      FindOverruns(compressed, input.format.lineEndings, options.budgets, settings.threads);
  if (back != text) {
    if (LosslessRefuses(search, text, settings)) ++found.withoutLosslessForm;
    LineCursor lines(text), backs(back);
    std::size_t number = 0;
    for (std::u16string_view line, lineBack; lines.Next(line) && backs.Next(lineBack);) {
      ++number;
      const std::vector<ChangedStretch> places = DiffLine(line, lineBack);
      if (places.empty()) continue;
      ++found.lines;
      found.places += places.size();
      for (const ChangedStretch& place : places)
        listing.Place(job.name, number, place.begin + 1,
                      line.substr(place.begin, place.end - place.begin),
                      lineBack.substr(place.otherBegin, place.otherEnd - place.otherBegin));
    }
  }
  for (const Overrun& overrun : overruns) {
    ++(overrun.line ? found.linesOverBudget : found.filesOverBudget);
    listing.OverBudget(job.name, overrun);
  }
  listing.Flush();
}

}  // namespace

int RunCheck(const Options& options, std::ostream& diagnostics) {
  const EngineSettings settings = options.Settings();
  Findings found;
  Listing listing(options.checkOutput, diagnostics);
  bool trouble = false;
  for (const Job& job : options.jobs) {
    ++found.files;
    std::optional<FileText> input;
    try {
      input = ReadFileText(ReadInput(job.input), options.encoding);
    } catch (const RefusedText&) {
      diagnostics << DescribeCaughtException(job.name);
      ++found.refused;
      trouble = true;
    } catch (...) {
      diagnostics << DescribeCaughtException(job.name);
      ++found.unreadable;
      trouble = true;
    }
    if (!input) continue;
    try {
      CheckText(job, *input, options, settings, found, listing);
    } catch (...) {
      // Standard output that cannot be written, or memory that ran out:
      // the file is not known to come back, so it counts as not checked.
      diagnostics << DescribeCaughtException(job.name);
      ++found.unreadable;
      trouble = true;
    }
  }
  const bool changes = found.places > 0 || found.linesOverBudget + found.filesOverBudget > 0;
  int status = trouble ? kTrouble : changes ? kChanges : 0;
  try {
    listing.Summary(found, status);
  } catch (...) {
    diagnostics << DescribeCaughtException("");
    status = kTrouble;
  }
  return status;
}

}  // namespace morvane::cli

#include "cli/commands/batch.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "cli/commands/budgets.h"
#include "cli/commands/line_records.h"
#include "cli/commands/pass_text.h"
#include "cli/commands/problem_message.h"
#include "cli/commands/report.h"
#include "cli/commands/segmented_pass.h"
#include "cli/commands/stats.h"
#include "cli/files/atomic_file.h"
#include "cli/files/file_descriptor_io.h"
#include "cli/files/file_failure.h"
#include "cli/files/file_identity.h"
#include "cli/files/output_target.h"
#include "cli/files/standard_stream.h"
#include "cli/files/signals.h"
#include "cli/files/utf8_path.h"
#include "cli/script_text/file_text.h"
#include "cli/script_text/positional_reading.h"
#include "cli/script_text/result_writer.h"
#include "threads/usable_cores.h"

namespace morvane::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kInOrderBlockBytes = std::size_t{1} << 20;
constexpr unsigned kInOrderThreads = 4;

// The text of an input that ReadInputWith hands over, read, checked and
// decoded in blocks as they come, so that its bytes are never held whole
// beside it: UTF-16, or bytes for the default passes.
template <class Unit>
BasicFileText<Unit> ReadWhole(const std::string& path, Encoding encoding, unsigned threads,
                              std::size_t expected, const ReadMore& more,
                              const FileAtPositions* file) {
  TextReading reading{.threads = threads};
  if (file == nullptr) {
    // Read in order, a stream's bytes come one read after another: large
    // reads take them in few turns, and a few threads decode them as
    // fast as they come.  Waiting for more to start would only delay the
    // first read.
    reading.blockBytes = kInOrderBlockBytes;
    const unsigned usable = threads != 0 ? threads : UsableCores();
    reading.threads = std::min(usable, kInOrderThreads);
  }
  try {
    return file != nullptr ? ReadRegularFileText<Unit>(*file, expected, more, encoding, reading)
                           : ReadFileText<Unit>(more, encoding, expected, reading);
  } catch (const InputChanged&) {
    throw Failure("cannot read '" + path + "': the file changed while it was read");
  }
}

// The text of the input that `path` names, read whole.
template <class Unit>
BasicFileText<Unit> ReadText(const std::string& path, Encoding encoding, unsigned threads) {
  std::optional<BasicFileText<Unit>> text;
  ReadInputWith(path, [&](std::size_t expected, const ReadMore& more, const FileAtPositions* file) {
    text = ReadWhole<Unit>(path, encoding, threads, expected, more, file);
  });
#if defined(__GLIBC__)
  // The blocks the threads read into are freed by now, but glibc keeps
  // them in each thread's heap, resident beside what the pass then
  // allocates: they go back to the system before it.
  malloc_trim(0);
#endif
  return std::move(*text);
}

// The bytes of a segment when a file is passed in segments.  The tests
// set smaller ones through the environment, so that short scripts are
// cut often.
std::size_t SegmentBytes() {
  if (const char* told = std::getenv("MORVANE_SEGMENT_BYTES")) {
    char* end = nullptr;
    const unsigned long long bytes = std::strtoull(told, &end, 10);
    if (end != told && *end == '\0' && bytes > 0) return static_cast<std::size_t>(bytes);
  }
  return kSegmentBytes;
}

// The folders of a path that were missing and have been made, removed
// again, innermost first and only while empty, unless kept.
class MadeFolders {
 public:
  MadeFolders() = default;
  MadeFolders(const MadeFolders&) = delete;
  MadeFolders& operator=(const MadeFolders&) = delete;
  ~MadeFolders() {
    std::error_code ignored;
    for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder)
      fs::remove(*folder, ignored);
  }

  // Throws Failure when a folder cannot be made.
  void Make(const std::string& path) {
    fs::path folder;
    for (const fs::path& part : PathOf(path)) {
      folder /= part;
      std::error_code error;
      if (fs::create_directory(folder, error))
        made_.push_back(folder);
      else if (error)
        throw Failure("cannot make '" + NameOf(folder) + "': " + error.message());
    }
  }
  void Keep() { made_.clear(); }

 private:
  std::vector<fs::path> made_;
};

class Batch {
 public:
  Batch(const Options& options, std::ostream& diagnostics)
      : options_(options), diagnostics_(diagnostics), settings_(options.Settings()) {}

  int Run();

 private:
  void Pass(const Job& job);
  bool PassInSegments(const Job& job);
  // settings_ with no more threads than the inputs' bytes keep busy, where
  // every input is a regular file, whose size is known.
  EngineSettings SettingsForInputs() const;
  // The job's text read whole, and its target made; none when either
  // fails, the problem told.
  template <class Unit>
  std::optional<BasicFileText<Unit>> ReadJob(const Job& job, std::unique_ptr<AtomicFile>& file);
  // A pass that nothing measures, default or --lossless, in bytes.
  void PassBytes(const Job& job);
  void MeasureLossless(const FileText& input);
  void Problem(const std::string& message) {
    diagnostics_ << message;
    failed_ = true;
  }
  // Told, but not a problem: the form written comes back all the same.
  void Note(const std::string& inputName) {
    diagnostics_ << "morvane-cli: " << inputName << ": " << kBestFoundNote << '\n';
  }

  const Options& options_;
  std::ostream& diagnostics_;
  const EngineSettings settings_;
  bool failed_ = false;
  PassFigures totals_;
  LosslessBeside lossless_;
  std::size_t jobsMeasured_ = 0;
  // Destroyed in the reverse order: the files, then the folders they are in.
  MadeFolders folders_;
  std::optional<AtomicFile> reportFile_;
  std::optional<ReportWriter> report_;
  // A report for standard output waits there until the whole run is done.
  std::string reportHeld_;
  std::vector<std::unique_ptr<AtomicFile>> written_;
};

int Batch::Run() {
  try {
    // Before any work: a report or a folder that cannot be had stops the run.
    if (options_.report) {
      const ReportFormat format =
          options_.reportFormat ? *options_.reportFormat : *ReportFormatOf(*options_.report);
      if (*options_.report == kStandardStream) {
        report_.emplace(format, options_.pass,
                        [this](std::string_view bytes) { reportHeld_ += bytes; });
      } else {
        reportFile_.emplace(*options_.report, AtomicFile::Unnamed::WherePossible,
                            AtomicFile::Flush::ToSystem);
        report_.emplace(format, options_.pass,
                        [this](std::string_view bytes) { reportFile_->Write(bytes); });
      }
    }
    if (options_.outputDirectory) folders_.Make(*options_.outputDirectory);
    // A tree's files go to the same folders below it as below their own.
    if (options_.outputDirectory && options_.recursive)
      for (const Job& job : options_.jobs)
        if (job.target) folders_.Make(NameOf(PathOf(*job.target).parent_path()));
  } catch (...) {
    diagnostics_ << DescribeCaughtException("");
    return 1;
  }

  // The pass's threads start while the first file is read, as many as the
  // inputs need.
  if (options_.pass != Pass::LosslessCompress) StartThreads(SettingsForInputs());
  for (const Job& job : options_.jobs) Pass(job);
  if (failed_) return 1;

  try {
    if (report_) report_->Finish();
    for (const std::unique_ptr<AtomicFile>& file : written_) file->Seal();
    if (reportFile_) reportFile_->Seal();
    // A signal meanwhile waits until every target is replaced: a batch
    // stopped half way would have its first files passed twice by a run
    // again.
    const SignalHold hold;
    for (const std::unique_ptr<AtomicFile>& file : written_) file->Commit();
    if (reportFile_) reportFile_->Commit();
    WriteStandardOutput(reportHeld_);
  } catch (...) {
    diagnostics_ << DescribeCaughtException("");
    return 1;
  }
  folders_.Keep();

  if (options_.stats == StatsFormat::Lines)
    diagnostics_ << FormatStats(options_.pass, totals_, lossless_);
  else if (options_.stats == StatsFormat::Json)
    diagnostics_ << StatsJson(options_.pass, totals_, lossless_).dump() << '\n';
  return 0;
}

// What --lossless would give, for --stats to show beside the default.
void Batch::MeasureLossless(const FileText& input) {
  lossless_.measured = true;
  if (jobsMeasured_++ > 0 && !lossless_.gameBytes) return;
  std::size_t codes = 0;
  try {
    const std::u16string packed = PassText(Pass::LosslessCompress, input.text, codes, settings_);
    lossless_.gameBytes = lossless_.gameBytes.value_or(0) +
                          Measure(packed, input.format.lineEndings, settings_.threads).gameBytes;
  } catch (const RefusedText&) {
    lossless_.gameBytes.reset();
  }
}

// A default pass that no report or budget needs whole and no --stats
// measures goes in segments: into a file that replaces its target, where
// a problem found late leaves nothing, as the target stays a temporary
// file; onto standard output once the whole input has been read, checked
// and kept aside, so that nothing goes out before it is known good.
// False when the job is not for segments, nothing done.
bool Batch::PassInSegments(const Job& job) {
  if (options_.pass == Pass::LosslessCompress || report_ || failed_ || options_.budgets.any() ||
      options_.stats != StatsFormat::None)
    return false;
  // A target written through (a pipe, a terminal, /dev/stdout) would show
  // the part written before a problem found late, as standard output would.
  if (job.target) try {
      if (!FindOutputTarget(*job.target).replaced) return false;
    } catch (...) {
      return false;
    }
  // A short regular file is read once, whole: its text and result take
  // little memory, where the segments' reading ahead and, onto standard
  // output, reading it twice (checked, then passed) take longer.
  // Four segments: its text and the passes' own tables stay within a few
  // tens of megabytes, as in segments.
  if (const std::optional<FileIdentity> input = IdentifyFile(job.input);
      input && input->regular && input->size <= 4 * std::uint64_t{SegmentBytes()})
    return false;
  const auto flush = options_.inPlace ? AtomicFile::Flush::ToDisk : AtomicFile::Flush::ToSystem;
  std::unique_ptr<AtomicFile> file;
  if (job.target) try {
      file = std::make_unique<AtomicFile>(*job.target, AtomicFile::Unnamed::WherePossible, flush);
    } catch (...) {
      // The input's problems are told before the target's.
      return false;
    }
  try {
    std::size_t codes = 0;
    ReadInputWith(job.input, [&](std::size_t expected, const ReadMore& more,
                                 const FileAtPositions* positions) {
      const auto readWhole = [&](const ReadMore& again, const FileAtPositions* from,
                                 std::size_t bytes) {
        return ReadWhole<char>(job.input, options_.encoding, options_.threads, bytes, again, from);
      };
      try {
        if (file)
          cli::PassInSegments(options_.pass, settings_, options_.encoding, expected, more,
                              positions, readWhole, file.get(), SegmentBytes(), codes);
        else
          PassKeptInSegments(options_.pass, settings_, options_.encoding, expected, more,
                             positions, readWhole, SegmentBytes(), codes);
      } catch (const InputChanged&) {
        throw Failure("cannot read '" + job.input + "': the file changed while it was read");
      }
    });
    PassFigures figures;
    figures.codes = codes;
    totals_ += figures;
    if (file) written_.push_back(std::move(file));
  } catch (...) {
    Problem(DescribeCaughtException(job.name));
  }
  return true;
}

template <class Unit>
std::optional<BasicFileText<Unit>> Batch::ReadJob(const Job& job,
                                                  std::unique_ptr<AtomicFile>& file) {
  std::optional<BasicFileText<Unit>> input;
  try {
    input = ReadText<Unit>(job.input, options_.encoding, options_.threads);
  } catch (...) {
    Problem(DescribeCaughtException(job.name));
  }
  // Only a file rewritten in place loses its text to a power cut that
  // comes before the new one is on the disk.
  const auto flush = options_.inPlace ? AtomicFile::Flush::ToDisk : AtomicFile::Flush::ToSystem;
  // Made before the pass, which can take a while, so that a target that
  // cannot be written is reported at once.
  if (job.target) try {
      file = std::make_unique<AtomicFile>(*job.target, AtomicFile::Unnamed::WherePossible, flush);
    } catch (...) {
      Problem(DescribeCaughtException(job.name));
    }
  return input;
}

// As Pass below does it for a pass that nothing measures: the result goes
// straight to its file, unless a problem has already stopped the batch.
void Batch::PassBytes(const Job& job) {
  std::unique_ptr<AtomicFile> file;
  std::optional<FileBytes> input = ReadJob<char>(job, file);
  if (!input) return;
  try {
    PassFigures figures;
    bool fewestKnown = true;
    if (!failed_) {
      ByteResultWriter result(input->format, file.get(), false);
      PassText(options_.pass, input->text.view(), figures.codes, result, settings_,
               kLosslessMaxUnits, &fewestKnown);
      if (!fewestKnown) Note(job.name);
      input->text = {};
      result.Finish();
      totals_ += figures;
      if (file) written_.push_back(std::move(file));
      return;
    }
    // Once a problem has stopped the batch, the passes go on only to find
    // the other problems.
    PassText(options_.pass, input->text.view(), figures.codes, settings_, kLosslessMaxUnits,
             &fewestKnown);
    if (!fewestKnown) Note(job.name);
    totals_ += figures;
  } catch (...) {
    Problem(DescribeCaughtException(job.name));
  }
}

EngineSettings Batch::SettingsForInputs() const {
  // A thread's share of the work should take longer than starting it
  // does: a quarter of a megabyte takes about a millisecond on one.
  constexpr std::uintmax_t kLeastBytesForEachThread = std::uintmax_t{256} << 10;
  std::uintmax_t bytes = 0;
  for (const Job& job : options_.jobs) {
    const std::optional<FileIdentity> input = IdentifyFile(job.input);
    if (!input || !input->regular) return settings_;
    bytes += input->size;
  }
  EngineSettings settings = settings_;
  settings.threads = static_cast<unsigned>(
      std::min<std::uintmax_t>(settings_.Threads(), bytes / kLeastBytesForEachThread + 1));
  return settings;
}

void Batch::Pass(const Job& job) {
  if (PassInSegments(job)) return;
  // Only the figures, the report and the budgets need the text as UTF-16.
  if (options_.stats == StatsFormat::None && !report_ && !options_.budgets.any())
    return PassBytes(job);
  std::unique_ptr<AtomicFile> file;
  std::optional<FileText> input = ReadJob<char16_t>(job, file);
  if (!input) return;

  try {
    // The sizes are counted only for --stats, which prints them.
    const bool counted = options_.stats != StatsFormat::None;
    PassFigures figures;
    if (counted) figures.in = Measure(input->text, input->format.lineEndings, settings_.threads);
    if (counted && options_.pass == Pass::Compress) MeasureLossless(*input);
    // The result goes straight to its file as the pass makes it, unless
    // the report needs it whole, a budget must be met before standard
    // output gets any of it, or a problem has already stopped the batch.
    const Budgets& budgets = options_.budgets;
    if (!report_ && !(budgets.any() && !file) && !failed_) {
      ResultWriter result(input->format, file.get(), counted || budgets.file, budgets.line);
      bool fewestKnown = true;
      PassText(options_.pass, input->text, figures.codes, result, settings_, kLosslessMaxUnits,
               &fewestKnown);
      if (!fewestKnown) Note(job.name);
      input->text = TextUnits();
      result.Finish();
      if (counted) figures.out = result.figures();
      totals_ += figures;
      // Over a budget, the file written stays a temporary one.
      for (const LineBytes& line : result.linesOver())
        Problem(OverrunMessage(job.name, {line.line, line.gameBytes, *budgets.line}));
      if (budgets.file && result.figures().gameBytes > *budgets.file)
        Problem(OverrunMessage(job.name, {0, result.figures().gameBytes, *budgets.file}));
      if (file) written_.push_back(std::move(file));
      return;
    }
    bool fewestKnown = true;
    const std::u16string result = PassText(options_.pass, input->text, figures.codes, settings_,
                                           kLosslessMaxUnits, &fewestKnown);
    if (!fewestKnown) Note(job.name);
    if (counted) figures.out = Measure(result, input->format.lineEndings, settings_.threads);
    totals_ += figures;
    // A result over its budget is a problem as a refused input is.
    for (const Overrun& overrun :
         FindOverruns(result, input->format.lineEndings, budgets, settings_.threads))
      Problem(OverrunMessage(job.name, overrun));
    // Once a problem has stopped the batch, the passes go on only to find
    // the other problems.
    if (failed_) return;
    if (report_)
      MeasureLines(options_.pass, *input, result, settings_,
                   [&](const LineRecord& record) { report_->Add(job.name, record); });
    input->text = TextUnits();

    WriteFileText(result, input->format, [&](std::string_view bytes) {
      if (file)
        file->Write(bytes);
      else
        WriteStandardOutput(bytes);
    });
    if (file) written_.push_back(std::move(file));
  } catch (...) {
    Problem(DescribeCaughtException(job.name));
  }
}

}  // namespace

int RunPasses(const Options& options, std::ostream& diagnostics) {
  return Batch(options, diagnostics).Run();
}

}  // namespace morvane::cli

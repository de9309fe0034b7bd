/*
 * Turns a set of scripts into a phrase table and reports what that table saves beside the built-in
 * one. RunTrain reads the training scripts and then the held-out ones, hands views of the training
 * texts to the trainer, and builds a Table from the rows that come back. Both tables are then run
 * through the same pass over the same texts, so their figures compare directly. The figures are
 * complete before output begins, and the table is written ahead of them.
 */
#include "cli/commands/train.h"

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/commands/pass_text.h"
#include "cli/commands/problem_message.h"
#include "cli/commands/stats.h"
#include "cli/commands/table.h"
#include "cli/files/atomic_file.h"
#include "cli/files/file_descriptor_io.h"
#include "cli/files/standard_stream.h"
#include "cli/script_text/positional_reading.h"
#include "training/trainer.h"

namespace morvane::cli {
namespace {

struct Script {
  std::string name;
  // The trainer is given views into this text, so the scripts must outlive the call to Train.
  FileText file;
};

// Every script of `paths`, or nothing once one cannot be read or is
// refused, told to `diagnostics`.
std::optional<std::vector<Script>> ReadScripts(const std::vector<std::string>& paths,
                                               Encoding encoding, std::ostream& diagnostics) {
  std::vector<Script> scripts;
  for (const std::string& path : paths) {
    const std::string name = path == kStandardStream ? "<stdin>" : path;
    try {
      scripts.push_back({name, ReadFileText(ReadInput(path), encoding)});
    } catch (...) {
      // The exception is not passed along, so this call has to stay inside the handler.
      diagnostics << DescribeCaughtException(name);
      return std::nullopt;
    }
  }
  // An empty list of paths gives an empty vector, not nothing; RunTrain relies on that when there
  // are no held-out scripts.
  return scripts;
}

std::string Percent(double percent) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", percent);
  return text;
}

// What `pass` with `table` saves on `scripts`, counted as --stats counts
// it, or why there is none.
std::string SavingOf(Pass pass, const Table& table, const Options& options,
                     const std::vector<Script>& scripts) {
  EngineSettings settings = options.Settings();
  // Only the table differs from the user's settings, which keeps the built-in and trained figures
  // comparable.
  settings.table = table;
  PassFigures figures;
  try {
    for (const Script& script : scripts) {
      const std::u16string_view text = script.file.text;
      std::size_t codes = 0;
      const std::u16string result = PassText(pass, text, codes, settings);
      figures.in += Measure(text, script.file.format.lineEndings, options.threads);
      figures.out += Measure(result, script.file.format.lineEndings, options.threads);
      figures.codes += codes;
    }
  } catch (const RefusedText&) {
    // One refused text drops the whole figure, including scripts already counted, since a partial
    // sum would not match the byte total printed above it. The run itself goes on and the table is
    // still written.
    return "none, a text holds a code";
  }
  return std::to_string(figures.SavedBytes()) + " bytes (" + Percent(figures.SavedPercent()) +
         "%), " + std::to_string(figures.codes) + " codes";
}

std::string Figures(const std::string& what, Pass pass, const Table& trained,
                    const Options& options, const std::vector<Script>& scripts) {
  std::size_t bytes = 0;
  for (const Script& script : scripts)
    bytes += Measure(script.file.text, script.file.format.lineEndings, options.threads).gameBytes;
  return what + std::to_string(scripts.size()) + (scripts.size() == 1 ? " file, " : " files, ") +
         std::to_string(bytes) + " game bytes\n" +
         "  built-in table saving: " + SavingOf(pass, Table::BuiltIn(), options, scripts) + "\n" +
         "  trained table saving:  " + SavingOf(pass, trained, options, scripts) + "\n";
}

// A line on standard error that says how far training has come, written
// over itself; only where standard error is a terminal.
class ProgressLine {
 public:
  // The test looks at standard error itself, not at `out`. Show does not check the result;
  // RunTrain installs the callback only when shown() is true.
  explicit ProgressLine(std::ostream& out) : out_(out), shown_(isatty(STDERR_FILENO) != 0) {}
  ~ProgressLine() { Clear(); }
  bool shown() const { return shown_; }
  void Show(const training::TrainingProgress& progress) {
    std::string line = "morvane-cli: training, round " + std::to_string(progress.round) + " of " +
                       std::to_string(progress.rounds);
    // Without both byte counts there is no saving to show yet. With 1000 bytes in and 900 out the
    // line ends in "saving 10.0%"; subtracting as doubles lets a result larger than its input come
    // out negative.
    if (progress.bestBytesOut > 0 && progress.bytesIn > 0)
      line += ", saving " +
              Percent(100.0 * (static_cast<double>(progress.bytesIn) -
                               static_cast<double>(progress.bestBytesOut)) /
                      static_cast<double>(progress.bytesIn)) +
              "%";
    // The width only grows until Clear, so a shorter line covers what a longer one left: 40
    // characters after 52 are followed by 12 blanks.
    width_ = std::max(width_, line.size());
    out_ << '\r' << line << std::string(width_ - line.size(), ' ') << std::flush;
  }
  void Clear() {
    // Zero means nothing is on screen, so a second Clear, or one without a terminal, writes
    // nothing.
    if (width_ == 0) return;
    out_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
    width_ = 0;
  }

 private:
  std::ostream& out_;
  bool shown_;
  std::size_t width_ = 0;
};

}  // namespace

int RunTrain(const Options& options, std::ostream& diagnostics) {
  std::vector<std::string> inputs = options.inputs;
  if (inputs.empty()) inputs.push_back(kStandardStream);
  const std::optional<std::vector<Script>> scripts =
      ReadScripts(inputs, options.encoding, diagnostics);
  if (!scripts) return 1;
  // Read before training, so that a bad held-out script ends the run before the long work starts.
  const std::optional<std::vector<Script>> tests =
      ReadScripts(options.testInputs, options.encoding, diagnostics);
  if (!tests) return 1;

  training::TrainingSettings settings;
  settings.lossless = options.pass == Pass::LosslessCompress;
  settings.rows = options.trainRows;
  settings.maxCharacters = options.trainCharacters;
  settings.engine = options.Settings();
  ProgressLine progress(diagnostics);
  if (progress.shown())
    settings.progress = [&progress](const training::TrainingProgress& p) { progress.Show(p); };
  std::vector<TableRow> rows;
  try {
    std::vector<std::u16string_view> texts;
    for (const Script& script : *scripts) texts.push_back(script.file.text);
    rows = training::Train(texts, settings);
  } catch (...) {
    // The progress line has no line feed; unless it is wiped first, the message would run on from
    // it.
    progress.Clear();
    diagnostics << DescribeCaughtException("");
    return 1;
  }
  progress.Clear();
  if (rows.empty()) {
    diagnostics << "morvane-cli: no phrase of 3 to 16 characters occurs often enough in the "
                   "scripts to make a row; no table written\n";
    return 1;
  }
  const Table trained(rows);

  std::size_t characters = 0;
  for (const TableRow& row : rows) characters += row.phrase.size();
  // A setting of 0 stands for as many phrase characters as the built-in table has, so the limit
  // printed is that count and not 0.
  const std::string limit = std::to_string(options.trainCharacters == 0
                                               ? training::BuiltInPhraseCharacters()
                                               : options.trainCharacters);
  std::string figures = "rows: " + std::to_string(rows.size()) + " of " +
                        std::to_string(options.trainRows) + ", phrase characters: " +
                        std::to_string(characters) + " of " + limit + "\n";
  const char* mode = options.pass == Pass::LosslessCompress ? " (--lossless)" : "";
  figures += Figures(std::string("trained on") + mode + ": ", options.pass, trained, options,
                     *scripts);
  // These scripts took no part in choosing the rows, so they show how the table does on other
  // text.
  if (!tests->empty())
    figures += Figures(std::string("held out") + mode + ": ", options.pass, trained, options,
                       *tests);

  try {
    const std::string table = FormatRows(rows);
    // Standard output carries the table alone here, so it can be redirected to a file; the figures
    // follow only once it is written.
    if (!options.output) {
      WriteStandardOutput(table);
      diagnostics << figures;
      return 0;
    }
    // The table can always be made again.
    AtomicFile file(*options.output, AtomicFile::Unnamed::WherePossible,
                    AtomicFile::Flush::ToSystem);
    file.Write(table);
    // Committing first means the figures appear only for a table that is in place.
    file.Commit();
    WriteStandardOutput(figures);
  } catch (...) {
    diagnostics << DescribeCaughtException("");
    return 1;
  }
  return 0;
}

}  // namespace morvane::cli

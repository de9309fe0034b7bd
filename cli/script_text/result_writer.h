// A pass's result written out as the pass makes it, piece by piece.
//
// The result goes, encoded in the file's format, straight into the output
// file or standard output, so that it is never held whole: the pass
// delivers each stretch once, and final.  Into a file of its own, a full
// buffer is written at its place by the thread that filled it once that
// thread stops appending (AfterAppend), so that the appends in line, on
// which every thread waits, are copies alone.  To standard output the full
// buffers are written in order the same way, by one such thread at a
// time, so that a slow reader at the other end of a pipe holds up only
// the thread writing to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/files/atomic_file.h"
#include "cli/script_text/script_format.h"
#include "cli/script_text/text_figures.h"
#include "cli/script_text/text_writer.h"
#include "coding/passes.h"

namespace morvane::cli {

// A line of the result and its game bytes, its break not counted.
struct LineBytes {
  std::size_t line = 0;  // 1-based
  std::size_t gameBytes = 0;
};

// Of a UTF-16 result (char16_t) or of one in Windows-1252 bytes (char).
template <class Unit>
class BasicResultWriter final : public BasicResultSink<Unit> {
 public:
  using Prepared = typename BasicResultSink<Unit>::Prepared;

  // `file`: the output file, or null for standard output.  `measure`: keep
  // the figures of the result for figures().  `lineBudget`: keep the lines
  // of more game bytes than it for linesOver().
  BasicResultWriter(const FileFormat& format, AtomicFile* file, bool measure,
                    std::optional<std::size_t> lineBudget = std::nullopt);

  void Append(std::basic_string_view<Unit> stretch, std::size_t inputUnits) override;
  // Stretches are encoded where they are made.
  std::unique_ptr<Prepared> NewPrepared() const override;
  void Prepare(std::basic_string_view<Unit> stretch, Prepared& into) const override;
  void AppendPrepared(std::size_t inputUnits, const Prepared& prepared) override;
  void AfterAppend() override;

  // Writes what is left, once the pass is done.  Throws Failure.
  void Finish();
  TextFigures figures() const;
  // In line order; complete once Finish has been called.
  const std::vector<LineBytes>& linesOver() const { return linesOver_; }

  // The lines of a stretch, cut anywhere but inside a byte group, so that a
  // line may begin in one stretch and end in another.
  struct LineProfile {
    std::size_t head = 0;   // the game bytes up to the first line feed, or all
    std::size_t feeds = 0;  // line feeds in the stretch
    // The lines that begin and end in the stretch over the budget: the
    // k-th such line (from 1) and its game bytes.
    std::vector<LineBytes> over;
    std::size_t tail = 0;  // the game bytes after the last line feed
  };

 private:
  struct Encoded;
  void Profile(std::basic_string_view<Unit> stretch, LineProfile& into) const;
  void AddLines(const LineProfile& profile);
  // A full buffer, to be written at its place in the file.
  struct Full {
    std::string buffer;
    std::size_t used = 0;
    std::uint64_t offset = 0;
  };
  void HandOn(std::string& buffer, std::size_t used);
  void Write(std::string_view bytes);
  // Writes the full buffers to standard output in order, unless another
  // thread is at it; `wait`: waits for that thread instead.
  void WriteInOrder(bool wait);

  const FileFormat& format_;
  AtomicFile* file_;
  const bool measure_;
  const bool writesAt_;  // into a file of its own, from positions
  const bool streams_;   // to standard output, in order outside the line
  std::uint64_t handedOn_ = 0;  // the bytes handed on, in line
  // Buffers besides the writer's: full ones waiting, and spare ones.  At
  // most kMostBuffers are made; past them a full buffer is written at once.
  static constexpr std::size_t kMostBuffers = 2;
  std::mutex lock_;
  std::deque<Full> full_;
  std::vector<std::string> spare_;
  std::size_t buffers_ = 0;
  std::mutex writing_;                 // held by the thread writing in order
  std::exception_ptr writeFailure_;    // under lock_: what stopped the writes
  TextWriter writer_;
  std::size_t units_ = 0, gameBytes_ = 0;
  const std::optional<std::size_t> lineBudget_;
  LineProfile appended_;  // for stretches appended as they come
  std::size_t line_ = 1, lineBytes_ = 0;  // the line being appended, so far
  std::vector<LineBytes> linesOver_;
};
using ResultWriter = BasicResultWriter<char16_t>;
using ByteResultWriter = BasicResultWriter<char>;

}  // namespace morvane::cli

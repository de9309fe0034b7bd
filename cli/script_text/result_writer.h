// A pass's result written out as the pass makes it, piece by piece.
//
// The result goes, encoded in the file's format, straight into the output
// file or standard output, so that it is never held whole: the pass
// delivers each stretch once, and final.  Into a file of its own, a full
// buffer is written at its place by the thread that filled it once that
// thread stops appending (AfterAppend), so that the appends in line, on
// which every thread waits, are copies alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "cli/files/atomic_file.h"
#include "cli/script_text/script_format.h"
#include "cli/script_text/text_figures.h"
#include "cli/script_text/text_writer.h"
#include "coding/passes.h"

namespace morvane::cli {

class ResultWriter final : public ResultSink {
 public:
  // `file`: the output file, or null for standard output.  `measure`: keep
  // the figures of the result for figures().
  ResultWriter(const FileFormat& format, AtomicFile* file, bool measure);

  void Append(std::u16string_view stretch, std::size_t inputUnits) override;
  // Stretches are encoded where they are made.
  std::unique_ptr<Prepared> NewPrepared() const override;
  void Prepare(std::u16string_view stretch, Prepared& into) const override;
  void AppendPrepared(std::size_t inputUnits, const Prepared& prepared) override;
  void AfterAppend() override;

  // Writes what is left, once the pass is done.  Throws Failure.
  void Finish();
  TextFigures figures() const;

 private:
  struct Encoded;
  // A full buffer, to be written at its place in the file.
  struct Full {
    std::string buffer;
    std::size_t used = 0;
    std::uint64_t offset = 0;
  };
  void HandOn(std::string& buffer, std::size_t used);
  void Write(std::string_view bytes);

  const FileFormat& format_;
  AtomicFile* file_;
  const bool measure_;
  const bool writesAt_;  // into a file of its own, from positions
  std::uint64_t handedOn_ = 0;  // the bytes handed on, in line
  // Buffers besides the writer's: full ones waiting, and spare ones.  At
  // most kMostBuffers are made; past them a full buffer is written at once.
  static constexpr std::size_t kMostBuffers = 2;
  std::mutex lock_;
  std::deque<Full> full_;
  std::vector<std::string> spare_;
  std::size_t buffers_ = 0;
  TextWriter writer_;
  std::size_t units_ = 0, gameBytes_ = 0;
};

}  // namespace morvane::cli

// A pass's result written out as the pass makes it, piece by piece.
//
// The result goes, encoded in the file's format, straight into the output
// file or standard output, so that it is never held whole: the pass
// delivers each stretch once, and final.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/atomic_file.h"
#include "cli/file_text.h"
#include "cli/stats.h"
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

  // Writes what is left, once the pass is done.  Throws Failure.
  void Finish();
  TextFigures figures() const;

 private:
  struct Encoded;
  void Write(std::string_view bytes);

  const FileFormat& format_;
  AtomicFile* file_;
  const bool measure_;
  TextWriter writer_;
  std::size_t units_ = 0, gameBytes_ = 0;
};

}  // namespace morvane::cli

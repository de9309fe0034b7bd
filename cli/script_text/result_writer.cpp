#include "cli/script_text/result_writer.h"

#include "cli/files/file_descriptor_io.h"
#include "coding/passes.h"

namespace morvane::cli {

ResultWriter::ResultWriter(const FileFormat& format, AtomicFile* file, bool measure)
    : format_(format),
      file_(file),
      measure_(measure),
      writesAt_(file != nullptr && file->CanWriteAt()),
      writer_(format, TextWriter::HandOnBuffer([this](std::string& buffer, std::size_t used) {
                HandOn(buffer, used);
              })) {}

void ResultWriter::HandOn(std::string& buffer, std::size_t used) {
  const std::string_view bytes(buffer.data(), used);
  if (!writesAt_) return Write(bytes);
  const std::uint64_t offset = handedOn_;
  handedOn_ += used;
  std::unique_lock guard(lock_);
  if (spare_.empty()) {
    if (buffers_ == kMostBuffers) {
      guard.unlock();
      return file_->WriteAt(bytes, offset);
    }
    spare_.emplace_back(TextWriter::BufferSize(), '\0');
    ++buffers_;
  }
  full_.push_back({std::move(buffer), used, offset});
  buffer = std::move(spare_.back());
  spare_.pop_back();
}

void ResultWriter::AfterAppend() {
  for (;;) {
    Full full;
    {
      const std::lock_guard guard(lock_);
      if (full_.empty()) return;
      full = std::move(full_.front());
      full_.pop_front();
    }
    file_->WriteAt(std::string_view(full.buffer.data(), full.used), full.offset);
    const std::lock_guard guard(lock_);
    spare_.push_back(std::move(full.buffer));
  }
}

void ResultWriter::Write(std::string_view bytes) {
  if (file_ != nullptr)
    file_->Write(bytes);
  else
    WriteStandardOutput(bytes);
}

void ResultWriter::Append(std::u16string_view stretch, std::size_t) {
  writer_.Write(stretch);
  if (!measure_) return;
  // No byte group straddles two pieces, so the counts add up.
  units_ += stretch.size();
  gameBytes_ += GameByteSize(stretch);
}

struct ResultWriter::Encoded final : Prepared {
  TextWriter::Prepared bytes;
  std::size_t gameBytes = 0;
};

std::unique_ptr<ResultSink::Prepared> ResultWriter::NewPrepared() const {
  return std::make_unique<Encoded>();
}

void ResultWriter::Prepare(std::u16string_view stretch, Prepared& into) const {
  auto& encoded = static_cast<Encoded&>(into);
  writer_.Prepare(stretch, encoded.bytes);
  if (measure_) encoded.gameBytes = GameByteSize(stretch);
}

void ResultWriter::AppendPrepared(std::size_t, const Prepared& prepared) {
  const auto& encoded = static_cast<const Encoded&>(prepared);
  writer_.Write(encoded.bytes);
  units_ += encoded.bytes.units;
  gameBytes_ += encoded.gameBytes;
}

void ResultWriter::Finish() {
  writer_.Finish();
  AfterAppend();
}

TextFigures ResultWriter::figures() const {
  const std::size_t shorter = format_.lineEndings.singleUnitBreaks();
  return {units_ - shorter, gameBytes_ - shorter};
}

}  // namespace morvane::cli

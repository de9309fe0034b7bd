/*
 * Encodes a pass's stretches through one TextWriter, sends its full buffers to a file or standard
 * output, and keeps counts of units, game bytes and overlong lines. Appends fill the writer's
 * buffer; HandOn queues a full one and swaps in a spare, and AfterAppend writes the queue out and
 * returns the buffers as spares. The queue is shared under lock_, while writing_ keeps writes to
 * standard output in order. The counts and the byte offset have no lock, so appends must come one
 * at a time, with Finish after the last.
 */
#include "cli/script_text/result_writer.h"

#include <algorithm>

#include "cli/files/file_descriptor_io.h"
#include "coding/passes.h"

namespace morvane::cli {
namespace {

std::size_t GameBytesOf(std::u16string_view stretch) {
  return GameByteSize(stretch);
}

// Bytes count as the characters they stand for; a group is ASCII.
std::size_t GameBytesOf(std::string_view stretch) {
  std::u16string wide(stretch.size(), u'\0');
  // Through unsigned char, so that byte 0xE9 becomes 0x00E9 and not 0xFFE9 where char is signed.
  std::transform(stretch.begin(), stretch.end(), wide.begin(),
                 [](char byte) { return static_cast<char16_t>(static_cast<unsigned char>(byte)); });
  return GameByteSize(wide);
}

}  // namespace

template <class Unit>
BasicResultWriter<Unit>::BasicResultWriter(const FileFormat& format, AtomicFile* file, bool measure,
                           std::optional<std::size_t> lineBudget)
    : format_(format),
      file_(file),
      measure_(measure),
      writesAt_(file != nullptr && file->CanWriteAt()),
      streams_(file == nullptr),
      writer_(format, TextWriter::HandOnBuffer([this](std::string& buffer, std::size_t used) {
                HandOn(buffer, used);
              })),
      lineBudget_(lineBudget) {}

// Every line break of the passes' text is CR LF and no byte group holds
// either, so a line is what lies between two line feeds, its CR one game
// byte at its end, wherever the stretches are cut.
template <class Unit>
void BasicResultWriter<Unit>::Profile(std::basic_string_view<Unit> stretch,
                                      LineProfile& into) const {
  into.over.clear();
  const std::size_t allowed = *lineBudget_;
  const std::size_t first = stretch.find(Unit{'\n'});
  if (first == std::basic_string_view<Unit>::npos) {
    into.head = GameBytesOf(stretch);
    into.feeds = 0;
    into.tail = 0;
    return;
  }
  into.head = GameBytesOf(stretch.substr(0, first));
  std::size_t begin = first + 1, k = 0;
  for (std::size_t feed;
       (feed = stretch.find(Unit{'\n'}, begin)) != std::basic_string_view<Unit>::npos;
       begin = feed + 1) {
    ++k;
    const std::basic_string_view<Unit> line = stretch.substr(begin, feed - begin);
    // A line of no more units than allowed holds no more game bytes.
    if (line.empty() || line.size() - 1 <= allowed) continue;
    const std::size_t bytes = GameBytesOf(line) - 1;
    if (bytes > allowed) into.over.push_back({k, bytes});
  }
  into.feeds = k + 1;
  into.tail = GameBytesOf(stretch.substr(begin));
}

template <class Unit>
void BasicResultWriter<Unit>::AddLines(const LineProfile& profile) {
  lineBytes_ += profile.head;
  if (profile.feeds == 0) return;
  // The line that the first feed ends, less its CR.
  if (lineBytes_ > 0 && lineBytes_ - 1 > *lineBudget_) linesOver_.push_back({line_, lineBytes_ - 1});
  for (const LineBytes& over : profile.over) linesOver_.push_back({line_ + over.line, over.gameBytes});
  line_ += profile.feeds;
  lineBytes_ = profile.tail;
}

template <class Unit>
void BasicResultWriter<Unit>::HandOn(std::string& buffer, std::size_t used) {
  const std::string_view bytes(buffer.data(), used);
  // A file that cannot be written at positions takes each buffer at once, in the order of the
  // appends.
  if (!writesAt_ && !streams_) return Write(bytes);
  // The place is fixed here, in append order, so the buffers may later reach the file in any
  // order.
  const std::uint64_t offset = handedOn_;
  handedOn_ += used;
  std::unique_lock guard(lock_);
  if (spare_.empty()) {
    if (buffers_ == kMostBuffers) {
      // Both extra buffers are in use, so this one is written here and stays the writer's; the
      // lock is released first so that other threads can return theirs meanwhile.
      guard.unlock();
      if (writesAt_) return file_->WriteAt(bytes, offset);
      // The buffers before this one go first.
      WriteInOrder(true);
      const std::lock_guard writing(writing_);
      return Write(bytes);
    }
    spare_.emplace_back(TextWriter::BufferSize(), '\0');
    ++buffers_;
  }
  full_.push_back({std::move(buffer), used, offset});
  // The writer goes on with a spare of full size; the one moved out comes back once written.
  buffer = std::move(spare_.back());
  spare_.pop_back();
}

template <class Unit>
void BasicResultWriter<Unit>::WriteInOrder(bool wait) {
  for (;;) {
    {
      // Held across taking a buffer and writing it, so that no later buffer overtakes an earlier
      // one.
      std::unique_lock writing(writing_, std::defer_lock);
      if (wait)
        writing.lock();
      else if (!writing.try_lock())
        return;
      for (;;) {
        Full full;
        {
          const std::lock_guard guard(lock_);
          // A failed write leaves a gap in the output, so every later call fails with the same
          // exception instead of writing past it.
          if (writeFailure_) std::rethrow_exception(writeFailure_);
          if (full_.empty()) break;
          full = std::move(full_.front());
          full_.pop_front();
        }
        try {
          Write(std::string_view(full.buffer.data(), full.used));
        } catch (...) {
          const std::lock_guard guard(lock_);
          writeFailure_ = std::current_exception();
          throw;
        }
        const std::lock_guard guard(lock_);
        spare_.push_back(std::move(full.buffer));
      }
    }
    // A buffer queued while this thread held the writing, by a thread that
    // then found it taken, is this thread's to write.
    const std::lock_guard guard(lock_);
    if (full_.empty() || wait) return;
  }
}

template <class Unit>
void BasicResultWriter<Unit>::AfterAppend() {
  if (streams_) return WriteInOrder(false);
  for (;;) {
    Full full;
    {
      const std::lock_guard guard(lock_);
      if (full_.empty()) return;
      full = std::move(full_.front());
      full_.pop_front();
    }
    // Written with lock_ released, so that several threads can write their buffers side by side.
    file_->WriteAt(std::string_view(full.buffer.data(), full.used), full.offset);
    const std::lock_guard guard(lock_);
    spare_.push_back(std::move(full.buffer));
  }
}

template <class Unit>
void BasicResultWriter<Unit>::Write(std::string_view bytes) {
  if (file_ != nullptr)
    file_->Write(bytes);
  else
    WriteStandardOutput(bytes);
}

template <class Unit>
void BasicResultWriter<Unit>::Append(std::basic_string_view<Unit> stretch, std::size_t) {
  writer_.Write(stretch);
  if (lineBudget_) {
    Profile(stretch, appended_);
    AddLines(appended_);
  }
  if (!measure_) return;
  // No byte group straddles two pieces, so the counts add up.
  units_ += stretch.size();
  gameBytes_ += GameBytesOf(stretch);
}

// What a thread works out for its stretch ahead of its turn: Prepare changes no member of the
// writer, and AppendPrepared then only adds the results in order.
template <class Unit>
struct BasicResultWriter<Unit>::Encoded final : Prepared {
  TextWriter::BasicPrepared<Unit> bytes;
  std::size_t gameBytes = 0;
  LineProfile lines;
};

template <class Unit>
auto BasicResultWriter<Unit>::NewPrepared() const -> std::unique_ptr<Prepared> {
  return std::make_unique<Encoded>();
}

template <class Unit>
void BasicResultWriter<Unit>::Prepare(std::basic_string_view<Unit> stretch, Prepared& into) const {
  // Holds only for objects that NewPrepared made.
  auto& encoded = static_cast<Encoded&>(into);
  writer_.Prepare(stretch, encoded.bytes);
  if (measure_) encoded.gameBytes = GameBytesOf(stretch);
  if (lineBudget_) Profile(stretch, encoded.lines);
}

template <class Unit>
void BasicResultWriter<Unit>::AppendPrepared(std::size_t, const Prepared& prepared) {
  const auto& encoded = static_cast<const Encoded&>(prepared);
  writer_.Write(encoded.bytes);
  units_ += encoded.bytes.units;
  gameBytes_ += encoded.gameBytes;
  if (lineBudget_) AddLines(encoded.lines);
}

template <class Unit>
void BasicResultWriter<Unit>::Finish() {
  writer_.Finish();
  // No append follows to write out what is still queued.
  AfterAppend();
  // The last line, which no break ends.
  if (lineBudget_ && lineBytes_ > *lineBudget_) linesOver_.push_back({line_, lineBytes_});
  lineBytes_ = 0;
}

template <class Unit>
TextFigures BasicResultWriter<Unit>::figures() const {
  // The counted text has two units for every break, so each break that the file writes as one unit
  // takes one off: 100 units with 4 such breaks give 96. Needs `measure`, without which Append
  // counts nothing.
  const std::size_t shorter = format_.lineEndings.singleUnitBreaks();
  return {units_ - shorter, gameBytes_ - shorter};
}

// The members are defined in this file alone, so these are the two unit types that other files can
// link to.
template class BasicResultWriter<char16_t>;
template class BasicResultWriter<char>;

}  // namespace morvane::cli

// The pass that a run makes over a script read a segment at a time, so
// that neither its text nor its result is ever held whole.
#pragma once

#include <cstddef>
#include <functional>

#include "cli/files/atomic_file.h"
#include "cli/files/file_descriptor_io.h"
#include "cli/script_text/file_text.h"
#include "cli/script_text/script_format.h"
#include "coding/passes.h"

namespace morvane::cli {

// Segments of this many bytes of the file, unless told otherwise.
inline constexpr std::size_t kSegmentBytes = std::size_t{4} << 20;

// Reads the whole text of an input, as the batch reads it when it does
// not pass it in segments: from the positions of `file` where it is a
// regular file of `expected` bytes, else in order through `more`.  In
// bytes, as the default passes take it.
using ReadWholeText = std::function<FileBytes(const ReadMore& more, const FileAtPositions* file,
                                              std::size_t expected)>;

// Runs `pass` (Compress or Decompress) over the input that ReadInputWith
// hands over as `expected`, `more` and `file`, decoded in `encoding`, and
// writes the result into `target` (standard output where null), as the
// batch writes it without segments, byte for byte.  Segments of about `segmentBytes` are read
// ahead one at a time and passed as PassSegment passes them.  Where a
// segment does not stand, a segment is refused, a text has no place to end
// a segment for three segments' length and 64 K units, or a regular file turns out other
// than it was told, the rest of the result comes from the text read whole
// through `readWhole`: again from its positions for a regular file, from
// the bytes kept aside as they were read and then the rest of the input
// for any other.  So what `readWhole` throws (RefusedText, InputChanged,
// Failure) is thrown for the input as the batch would throw it, though
// `target` may hold a part of the result by then.  Standard input and
// pipes are passed in segments only where a temporary file can keep their
// bytes aside; otherwise they are read whole at once.  `codes` receives
// the codes written or expanded.
void PassInSegments(Pass pass, const EngineSettings& settings, Encoding encoding,
                    std::size_t expected, const ReadMore& more, const FileAtPositions* file,
                    const ReadWholeText& readWhole, AtomicFile* target, std::size_t segmentBytes,
                    std::size_t& codes);

// The same onto standard output, which shows every byte as it comes: the
// input is first read to its end and checked segment by segment as
// PassInSegments decodes it, so that nothing goes out before it is known
// good, as without segments; then it is passed in segments.  An input read
// in order (a pipe, a terminal) that ends within four segments is held in
// memory and passed whole; a longer one is kept whole meanwhile in an
// unlinked temporary file, and passed from there.  A regular file (`file`)
// is read again from its positions, every segment checked against the
// checksum of its bytes that the first reading took: one that reads
// otherwise, and a file whose size or times have changed by the end, throw
// InputChanged (positional_reading.h), though standard output may hold a
// part of the result by then, made of the bytes that were checked.  An
// input that no temporary file can keep whole, that a segment finds
// refused, or a file that is not as long as it told, is read whole at
// once, as the batch reads it without segments.
void PassKeptInSegments(Pass pass, const EngineSettings& settings, Encoding encoding,
                        std::size_t expected, const ReadMore& more, const FileAtPositions* file,
                        const ReadWholeText& readWhole, std::size_t segmentBytes,
                        std::size_t& codes);

}  // namespace morvane::cli

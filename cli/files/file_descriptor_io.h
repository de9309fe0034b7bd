// Whole reads and writes on file descriptors, retried over short transfers
// and interruptions.  Failures throw Failure naming `what`.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace morvane::cli {

// Reads until end of file.  `sizeHint` bytes are reserved up front.
std::string ReadAll(int fd, const std::string& what, std::size_t sizeHint = 0);

void WriteAll(int fd, std::string_view bytes, const std::string& what);

// The bytes of the file at `path`, or of standard input for "-".
std::string ReadInput(const std::string& path);

// Reads the next bytes of an input into `into`, at most `size` of them, and
// returns how many it read: fewer than asked only where the input has no
// more at hand, 0 at its end.  Throws Failure.
using ReadMore = std::function<std::size_t(char* into, std::size_t size)>;

// Reads bytes of an input from its position `offset` on, as pread does: at
// most `size` of them into `into`, fewer only at its end.  Safe on several
// threads at once.  Throws Failure.
using ReadAt = std::function<std::size_t(char* into, std::size_t size, std::uint64_t offset)>;

// A regular file, to read from its positions as well as in order.
struct FileAtPositions {
  ReadAt readAt;
  // Whether the file's size, modification time and change time are still
  // those it had when it was opened, to the nanosecond where the system
  // keeps them so: a write, even one that keeps the size, moves the times.
  // Throws Failure.
  std::function<bool()> unchanged;
};

// Hands `read` the input that `path` names, "-" for standard input, to read
// on in pieces of its choosing, with how many bytes to expect (0 when that
// is not known), and, for a regular file that is not empty, to read from
// positions instead (else null; always on Windows, where reads from
// positions on one handle take turns); closes what it opened.
void ReadInputWith(const std::string& path,
                   const std::function<void(std::size_t expected, const ReadMore& more,
                                            const FileAtPositions* file)>& read);

void WriteStandardOutput(std::string_view bytes);

// A batch holds a file open for each of its targets until all are written:
// the soft limit on open files is raised as far as the hard limit allows.
void AllowManyOpenFiles();

}  // namespace morvane::cli

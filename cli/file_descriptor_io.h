// Whole reads and writes on file descriptors, retried over short transfers
// and interruptions.  Failures throw Failure naming `what`.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace morvane::cli {

// Reads until end of file.  `sizeHint` bytes are reserved up front.
std::string ReadAll(int fd, const std::string& what, std::size_t sizeHint = 0);

void WriteAll(int fd, std::string_view bytes, const std::string& what);

// The bytes of the file at `path`, or of standard input for "-".
std::string ReadInput(const std::string& path);

// The same bytes handed to `block` in order, in blocks of bounded size, so
// that they are never held whole; `size` is told first how many to expect
// (0 when that is not known).
void ReadInputInBlocks(const std::string& path, const std::function<void(std::size_t)>& size,
                       const std::function<void(std::string_view)>& block);

void WriteStandardOutput(std::string_view bytes);

// A batch holds a file open for each of its targets until all are written:
// the soft limit on open files is raised as far as the hard limit allows.
void AllowManyOpenFiles();

}  // namespace morvane::cli

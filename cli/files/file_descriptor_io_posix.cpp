#include "cli/files/file_descriptor_io.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "cli/files/file_failure.h"
#include "cli/files/standard_stream.h"

namespace morvane::cli {
namespace {

constexpr std::size_t kReadBlock = 1 << 20;

}  // namespace

std::string ReadAll(int fd, const std::string& what, std::size_t sizeHint) {
  std::string bytes;
  // One byte more than the hint, so a file of the expected size is read
  // to its end without the buffer doubling.
  bytes.reserve(sizeHint + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(std::max(bytes.capacity(), filled + kReadBlock));
    const ssize_t got = read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowSystemFailure("read", what, errno);
    }
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

void WriteAll(int fd, std::string_view bytes, const std::string& what) {
  while (!bytes.empty()) {
    const ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      ThrowSystemFailure("write", what, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

namespace {

// A pipe's room grows to this where the system allows, so that a writer
// on the other end hands over its bytes in fewer turns.
constexpr int kPipeBytes = 1 << 20;

// Runs `read` on the descriptor of the file at `path`, or of standard
// input for "-", with what it is called in messages, the bytes to read
// where known (else 0), the position they start at and its status as it
// was opened.  Standard input redirected from a regular file is read from
// where its position stands, to the end, like a named file; a pipe is
// read in order.
template <class Read>
auto WithInput(const std::string& path, Read read) {
  if (path == kStandardStream) {
    struct stat status {};
    if (fstat(STDIN_FILENO, &status) != 0) status = {};
    if (S_ISREG(status.st_mode)) {
      const off_t at = lseek(STDIN_FILENO, 0, SEEK_CUR);
      if (at >= 0 && at < status.st_size) {
        const std::size_t size = static_cast<std::size_t>(status.st_size - at);
        auto result = read(STDIN_FILENO, std::string("standard input"), size,
                           static_cast<std::uint64_t>(at), status);
        // The bytes are taken, as a read in order would have taken them.
        lseek(STDIN_FILENO, at + static_cast<off_t>(size), SEEK_SET);
        return result;
      }
    }
#if defined(F_SETPIPE_SZ)
    if (S_ISFIFO(status.st_mode)) fcntl(STDIN_FILENO, F_SETPIPE_SZ, kPipeBytes);
#endif
    const struct stat none {};
    return read(STDIN_FILENO, std::string("standard input"), 0, 0, none);
  }
  const std::string what = "'" + path + "'";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowSystemFailure("read", what, errno);
  struct stat status {};
  const std::size_t size = fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
                               ? static_cast<std::size_t>(status.st_size)
                               : 0;
  try {
    auto result = read(fd, what, size, 0, status);
    close(fd);
    return result;
  } catch (...) {
    close(fd);
    throw;
  }
}

}  // namespace

std::string ReadInput(const std::string& path) {
  return WithInput(path, [](int fd, const std::string& what, std::size_t size, std::uint64_t,
                            const struct stat&) {
    return ReadAll(fd, what, size);
  });
}

void ReadInputWith(const std::string& path,
                   const std::function<void(std::size_t expected, const ReadMore& more,
                                            const FileAtPositions* file)>& read) {
  WithInput(path, [&](int fd, const std::string& what, std::size_t expected, std::uint64_t start,
                      const struct stat& opened) {
    const ReadMore more = [fd, &what](char* into, std::size_t size) {
      for (;;) {
        const ssize_t got = ::read(fd, into, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) ThrowSystemFailure("read", what, errno);
      }
    };
    // Only a regular file has a size (some, under /proc, say 0 and hold
    // more).
    const FileAtPositions file{
        [fd, &what, start](char* into, std::size_t size, std::uint64_t offset) {
          for (;;) {
            const ssize_t got = ::pread(fd, into, size, static_cast<off_t>(start + offset));
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR) ThrowSystemFailure("read", what, errno);
          }
        },
        [fd, &what, &opened] {
          struct stat now {};
          if (fstat(fd, &now) != 0) ThrowSystemFailure("read", what, errno);
          return now.st_size == opened.st_size && now.st_mtim.tv_sec == opened.st_mtim.tv_sec &&
                 now.st_mtim.tv_nsec == opened.st_mtim.tv_nsec &&
                 now.st_ctim.tv_sec == opened.st_ctim.tv_sec &&
                 now.st_ctim.tv_nsec == opened.st_ctim.tv_nsec;
        }};
    read(expected, more, expected != 0 ? &file : nullptr);
    return 0;
  });
}

void WriteStandardOutput(std::string_view bytes) {
#if defined(F_SETPIPE_SZ)
  // A pipe with room for several of the writer's buffers lets the tool go
  // on while the reader at the other end catches up.
  static const bool widened = [] {
    struct stat status {};
    return fstat(STDOUT_FILENO, &status) == 0 && S_ISFIFO(status.st_mode) &&
           fcntl(STDOUT_FILENO, F_SETPIPE_SZ, kPipeBytes) >= 0;
  }();
  (void)widened;
#endif
  WriteAll(STDOUT_FILENO, bytes, "standard output");
}

void AllowManyOpenFiles() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == files.rlim_max) return;
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
}

}  // namespace morvane::cli

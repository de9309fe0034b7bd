#include "cli/files/output_target.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

#include "cli/files/file_failure.h"

namespace morvane::cli {
namespace {

// As many links as the system follows in one path before it gives ELOOP.
constexpr int kMaxLinks = 40;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsStandardInput(const struct stat& file) {
  struct stat input {};
  return fstat(STDIN_FILENO, &input) == 0 && SameFile(input, file);
}

// Names of an open file of this process lead through /proc to whatever the
// descriptor is open on, possibly a regular file that a shell redirection
// made.  Replacing that file would cut the link to the descriptor.
bool NamesAnOpenDescriptor(const std::string& path) {
  return path == "/dev/stdin" || path == "/dev/stdout" || path == "/dev/stderr" ||
         path.starts_with("/dev/fd/") || path.starts_with("/proc/");
}

// The names of descriptor 0 of this process.
bool NamesStandardInput(const std::string& path) {
  static const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/0";
  return path == "/dev/stdin" || path == "/dev/fd/0" || path == "/proc/self/fd/0" ||
         path == "/proc/thread-self/fd/0" || path == own;
}

// Where following the links of a name, one at a time, ends: the first
// path that `stop` accepts, or else the first that is no link (possibly no
// file at all).  `error` is set for a link that cannot be read or a loop.
struct LinkEnd {
  std::string path;
  int error = 0;
};

template <class Stop>
LinkEnd FollowLinks(const std::string& name, Stop stop) {
  LinkEnd end{name};
  for (int links = 0; !stop(end.path); ++links) {
    struct stat link {};
    if (lstat(end.path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
    char target[PATH_MAX];
    const ssize_t length = readlink(end.path.c_str(), target, sizeof target);
    if (links == kMaxLinks || length < 0 || static_cast<std::size_t>(length) == sizeof target) {
      end.error = links == kMaxLinks ? ELOOP : length < 0 ? errno : ENAMETOOLONG;
      break;
    }
    // A relative link starts from the link's own directory.
    const std::string held(target, static_cast<std::size_t>(length));
    end.path = held.starts_with('/') ? held : DirectoryOf(end.path) + "/" + held;
  }
  return end;
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

OutputTarget FindOutputTarget(const std::string& name) {
  const std::string what = "'" + name + "'";
  struct stat file {};
  const bool exists = stat(name.c_str(), &file) == 0;
  if (!exists && errno == ELOOP) ThrowSystemFailure("write", what, ELOOP);
  if (exists && !S_ISREG(file.st_mode)) return {false, name, std::nullopt};

  // The file redirected to standard input is replaced, whatever its name;
  // that of any other descriptor is written through.
  const bool standardInput = exists && IsStandardInput(file);
  const LinkEnd end = FollowLinks(
      name, [&](const std::string& path) { return !standardInput && NamesAnOpenDescriptor(path); });
  if (end.error != 0) ThrowSystemFailure("write", what, end.error);
  if (!standardInput && NamesAnOpenDescriptor(end.path)) return {false, name, std::nullopt};
  return {true, end.path, exists ? std::optional<struct stat>(file) : std::nullopt};
}

// A pipe is known by its inode.  A terminal is usually standard output and
// standard error as well, so only the names of descriptor 0 count there.
bool IsStandardInputStream(const std::string& name) {
  struct stat input {};
  if (fstat(STDIN_FILENO, &input) != 0) return false;
  if (S_ISFIFO(input.st_mode)) {
    struct stat file {};
    return stat(name.c_str(), &file) == 0 && SameFile(file, input);
  }
  return isatty(STDIN_FILENO) && NamesStandardInput(FollowLinks(name, NamesStandardInput).path);
}

}  // namespace morvane::cli

#include "cli/output_target.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

#include "cli/failure.h"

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

// The path that the link at `path` holds, relative links taken from the
// link's own directory.
std::string LinkTarget(const std::string& path, const std::string& what) {
  char target[PATH_MAX];
  const ssize_t length = readlink(path.c_str(), target, sizeof target);
  if (length < 0) ThrowSystemFailure("write", what, errno);
  if (static_cast<std::size_t>(length) == sizeof target)
    ThrowSystemFailure("write", what, ENAMETOOLONG);
  const std::string link(target, static_cast<std::size_t>(length));
  return link.starts_with('/') ? link : DirectoryOf(path) + "/" + link;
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
  std::string path = name;
  for (int links = 0;; ++links) {
    if (!standardInput && NamesAnOpenDescriptor(path)) return {false, name, std::nullopt};
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
    if (links == kMaxLinks) ThrowSystemFailure("write", what, ELOOP);
    path = LinkTarget(path, what);
  }
  return {true, path, exists ? std::optional<struct stat>(file) : std::nullopt};
}

bool IsStandardInputStream(const std::string& name) {
  struct stat file {};
  return stat(name.c_str(), &file) == 0 && IsStandardInput(file) &&
         (S_ISFIFO(file.st_mode) || isatty(STDIN_FILENO));
}

}  // namespace morvane::cli

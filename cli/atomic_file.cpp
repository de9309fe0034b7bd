#include "cli/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>

#include "cli/failure.h"
#include "cli/file_descriptor_io.h"

namespace morvane::cli {
namespace {

// The temporary file to remove if a signal stops the tool.  The tool writes
// one output at a time, so one slot does.
std::atomic<const char*> pendingTemporary{nullptr};

extern "C" void RemovePendingAndReraise(int signal) {
  if (const char* path = pendingTemporary.load()) unlink(path);
  // SA_RESETHAND restored the default action: end as the signal would.
  raise(signal);
}

void RemoveOnSignals() {
  static const bool installed = [] {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction current {};
      // A signal the caller chose to ignore (nohup) stays ignored.
      if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
      struct sigaction removal {};
      removal.sa_handler = RemovePendingAndReraise;
      removal.sa_flags = SA_RESETHAND;
      sigemptyset(&removal.sa_mask);
      sigaction(signal, &removal, nullptr);
    }
    return true;
  }();
  (void)installed;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a symbolic link leads to; `path` itself for anything else,
// including a link that leads nowhere.
std::string FollowLinks(const std::string& path) {
  struct stat link {};
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr),
                                                         &std::free);
  return real ? std::string(real.get()) : path;
}

// Names of an open file of this process (/dev/stdout, /proc/self/fd/1)
// lead through /proc to whatever the descriptor is open on, possibly a
// regular file that a shell redirection made.  Replacing that file would
// cut the link to the descriptor, so such a name is written directly.
bool NamesAnOpenDescriptor(const std::string& path) {
  return path == "/dev/stdout" || path == "/dev/stderr" || path.starts_with("/dev/fd/") ||
         path.starts_with("/proc/");
}

mode_t PermissionsForNewFiles() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

AtomicFile::AtomicFile(const std::string& target)
    : target_(target), replaced_(FollowLinks(target)) {
  const std::string what = "'" + target_ + "'";
  struct stat existing {};
  const bool exists = stat(replaced_.c_str(), &existing) == 0;
  if (NamesAnOpenDescriptor(target_) || (exists && !S_ISREG(existing.st_mode))) {
    // Appending is what a shell's ">" and ">>" both leave right.
    fd_ = open(target_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd_ < 0) ThrowSystemFailure("write", what, errno);
    return;
  }

  RemoveOnSignals();
  std::string pattern = DirectoryOf(replaced_) + "/." + NameOf(replaced_) + ".morvane-XXXXXX";
  fd_ = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) ThrowSystemFailure("write", what, errno);
  temporary_ = std::move(pattern);
  pendingTemporary.store(temporary_.c_str());

  if (exists) {
    // Only a privileged user may give the file away; others keep their own.
    // Done before fchmod, which chown could otherwise undo.
    [[maybe_unused]] const int ignored = fchown(fd_, existing.st_uid, existing.st_gid);
  }
  fchmod(fd_, exists ? existing.st_mode & 07777 : PermissionsForNewFiles());
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) close(fd_);
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    pendingTemporary.store(nullptr);
  }
}

void AtomicFile::Write(std::string_view bytes) {
  WriteAll(fd_, bytes, "'" + target_ + "'");
}

void AtomicFile::Commit() {
  const std::string what = "'" + target_ + "'";
  if (!temporary_.empty() && fsync(fd_) != 0) ThrowSystemFailure("write", what, errno);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) ThrowSystemFailure("write", what, errno);
  if (temporary_.empty()) return;
  if (rename(temporary_.c_str(), replaced_.c_str()) != 0) ThrowSystemFailure("write", what, errno);
  pendingTemporary.store(nullptr);
  temporary_.clear();
}

}  // namespace morvane::cli

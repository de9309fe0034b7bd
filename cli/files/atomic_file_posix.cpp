#include "cli/files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "cli/files/file_descriptor_io.h"
#include "cli/files/file_failure.h"
#include "cli/files/file_metadata.h"
#include "cli/files/signals.h"

namespace morvane::cli {
namespace {

// Short, so that a target's name of any length leaves room for it.
constexpr const char* kTemporaryPrefix = "/.morvane-";
constexpr int kNameAttempts = 100;

std::string RandomSuffix() {
  static std::mt19937_64 random{std::random_device()() ^ static_cast<std::uint64_t>(getpid())};
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix(8, ' ');
  for (char& letter : suffix) letter = kLetters[random() % kLetters.size()];
  return suffix;
}

// A new name in `directory` for which `make(path)` succeeds, returning 0,
// or fails with the errno it returns; names taken already are passed by.
template <class Make>
std::string MakeUniquelyNamed(const std::string& directory, Make make, const std::string& what) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string path = directory + kTemporaryPrefix + RandomSuffix();
    const int error = make(path);
    if (error == 0) return path;
    if (error != EEXIST) ThrowSystemFailure("write", what, error);
  }
  ThrowSystemFailure("write", what, EEXIST);
}

// The unnamed file is linked in through its entry in /proc.
std::string DescriptorPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// What is written goes to disk in stretches of this many bytes, each
// started as soon as it is written, so that the fsync before the file
// takes the target's place has little left to wait for.
constexpr off_t kWriteBackBytes = off_t{8} << 20;

// Asks the system to start writing back the stretches that the last
// `written` bytes written to `fd` completed.  Nothing waits for it; a
// failure to write them shows in the fsync.
void StartWriteBack(int fd, std::size_t written) {
  const off_t end = lseek(fd, 0, SEEK_CUR);
  if (end < 0) return;
  const off_t from = (end - static_cast<off_t>(written)) / kWriteBackBytes * kWriteBackBytes;
  const off_t to = end / kWriteBackBytes * kWriteBackBytes;
  if (to > from) sync_file_range(fd, from, to - from, SYNC_FILE_RANGE_WRITE);
}

void (*stepHook)(const char* step) = nullptr;

void ReachStep(const char* step) {
  if (stepHook != nullptr) stepHook(step);
}

}  // namespace

AtomicFile::AtomicFile(const std::string& target, Unnamed unnamed, Flush flush)
    : what_("'" + target + "'"),
      target_(FindOutputTarget(target)),
      flushed_(flush == Flush::ToDisk && target_.replaced) {
  if (!target_.replaced) {
    // Appending is what a shell's ">" and ">>" both leave right.
    fd_ = open(target_.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd_ < 0) ThrowSystemFailure("write", what_, errno);
    return;
  }

  // A new file is made as ">" makes it.  A copy of an old one stays private
  // until Commit() gives it the old one's permissions.
  const mode_t mode = target_.existing ? 0600 : 0666;
  const std::string directory = DirectoryOf(target_.path);
  if (unnamed == Unnamed::WherePossible) {
    fd_ = open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    // Without /proc, the file could never be linked in.
    if (fd_ >= 0 && access(DescriptorPath(fd_).c_str(), F_OK) != 0) {
      close(fd_);
      fd_ = -1;
    }
    unnamed_ = fd_ >= 0;
  }
  if (fd_ < 0) {
    // No signal comes between the file's making and its registration.
    const SignalHold hold;
    temporary_ = MakeUniquelyNamed(
        directory,
        [&](const std::string& path) {
          fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
          return fd_ < 0 ? errno : 0;
        },
        what_);
    AddPendingTemporary(temporary_.c_str());
  }
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) close(fd_);
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    WithdrawPendingTemporary(temporary_.c_str());
  }
}

void AtomicFile::Write(std::string_view bytes) {
  WriteAll(fd_, bytes, what_);
  if (flushed_) StartWriteBack(fd_, bytes.size());
}

bool AtomicFile::CanWriteAt() const {
  return target_.replaced && !flushed_;
}

void AtomicFile::WriteAt(std::string_view bytes, std::uint64_t offset) {
  while (!bytes.empty()) {
    const ssize_t put = pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (put < 0) {
      if (errno == EINTR) continue;
      ThrowSystemFailure("write", what_, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
    offset += static_cast<std::uint64_t>(put);
  }
}

void AtomicFile::Seal() {
  if (sealed_) return;
  if (target_.replaced) {
    if (target_.existing) CopyMetadata(target_.path, *target_.existing, fd_, what_);
    if (flushed_ && fsync(fd_) != 0) ThrowSystemFailure("write", what_, errno);
  }
  // An unnamed file is lost with its descriptor: it stays open until
  // Commit() has linked it in.
  if (!unnamed_) {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) ThrowSystemFailure("write", what_, errno);
  }
  sealed_ = true;
  if (target_.replaced) ReachStep("sealed");
}

void AtomicFile::Commit() {
  Seal();
  if (!target_.replaced) return;
  const SignalHold hold;
  if (!unnamed_ || !LinkAsTarget()) {
    if (unnamed_) Name();
    if (rename(temporary_.c_str(), target_.path.c_str()) != 0)
      ThrowSystemFailure("write", what_, errno);
    WithdrawPendingTemporary(temporary_.c_str());
    temporary_.clear();
  }
  ReachStep("committed");
  if (fd_ >= 0) {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) ThrowSystemFailure("write", what_, errno);
  }
}

// A target that was not there is linked in under its own name, so that the
// file never has another.  Should one have been made there since, it is
// replaced through a temporary name, as a file that was there is.
bool AtomicFile::LinkAsTarget() {
  if (target_.existing) return false;
  if (linkat(AT_FDCWD, DescriptorPath(fd_).c_str(), AT_FDCWD, target_.path.c_str(),
             AT_SYMLINK_FOLLOW) == 0) {
    unnamed_ = false;
    return true;
  }
  if (errno != EEXIST) ThrowSystemFailure("write", what_, errno);
  return false;
}

// Links the unnamed file in under a temporary name: a link cannot replace
// a file, but the rename that follows can, in one step.  The name is
// pending before the link makes it, so that no moment leaves it unknown to
// the signal handler; signals are held, so none removes a name that the
// link then finds taken by another file.
void AtomicFile::Name() {
  const std::string descriptor = DescriptorPath(fd_);
  const std::string directory = DirectoryOf(target_.path);
  for (int attempt = 0;; ++attempt) {
    temporary_ = directory + kTemporaryPrefix + RandomSuffix();
    AddPendingTemporary(temporary_.c_str());
    if (linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, temporary_.c_str(), AT_SYMLINK_FOLLOW) == 0)
      break;
    const int error = errno;
    WithdrawPendingTemporary(temporary_.c_str());
    temporary_.clear();
    if (error != EEXIST || attempt + 1 == kNameAttempts) ThrowSystemFailure("write", what_, error);
  }
  unnamed_ = false;
  ReachStep("linked");
}

void SetCommitStepHook(void (*hook)(const char* step)) {
  stepHook = hook;
}

}  // namespace morvane::cli

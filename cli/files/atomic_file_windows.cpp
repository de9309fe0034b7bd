#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <stdexcept>
#include <string>

#include "cli/files/api_failure.h"
#include "cli/files/atomic_file.h"
#include "cli/files/file_descriptor_io.h"
#include "cli/files/file_failure.h"
#include "cli/files/file_metadata.h"
#include "cli/files/signals.h"
#include "cli/files/wide_text.h"

namespace morvane::cli {
namespace {

constexpr const char* kTemporaryPrefix = ".morvane-";
constexpr int kNameAttempts = 100;

// The rest of the tool writes through C runtime descriptors.
int DescriptorOf(HANDLE handle, const std::string& what) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    ThrowSystemFailure("write", what, errno);
  }
  return fd;
}

// Another program that holds the file open without letting others delete
// it (most editors and spreadsheet programs do) keeps it from being
// replaced.  Asked before anything is written, so that the user hears the
// system's reason at once and nothing changes.
void CheckReplaceable(const std::string& path, const struct stat& existing,
                      const std::string& what) {
  if ((existing.st_mode & _S_IWRITE) == 0) ThrowWindowsFailure("write", what, ERROR_ACCESS_DENIED);
  const HANDLE file = CreateFileW(Widen(path).c_str(), DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) ThrowWindowsFailure("write", what, GetLastError());
  CloseHandle(file);
}

// A new file beside `target`, named by the process and a counter: no two
// running processes share an id, and a name left from an earlier one is
// passed by.  Shared for deletion, so that a console event can remove it
// while it is open (signals.h).
HANDLE CreateTemporary(const std::string& target, std::string& path, const std::string& what) {
  std::string directory = DirectoryOf(target);
  if (directory.back() != '\\' && directory.back() != '/') directory += '\\';
  const std::string stem =
      directory + kTemporaryPrefix + std::to_string(GetCurrentProcessId()) + "-";
  static unsigned counter = 0;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    path = stem + std::to_string(counter++);
    const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
      ThrowWindowsFailure("write", what, error);
  }
  ThrowWindowsFailure("write", what, ERROR_FILE_EXISTS);
}

// Wine's ReplaceFileW, at least, cannot take a bare name.
std::wstring FullPath(const std::string& path, const std::string& what) {
  const std::wstring wide = Widen(path);
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) ThrowWindowsFailure("write", what, GetLastError());
    const bool fits = length < full.size();
    full.resize(length);
    if (fits) return full;
  }
}

void (*stepHook)(const char* step) = nullptr;

void ReachStep(const char* step) {
  if (stepHook != nullptr) stepHook(step);
}

}  // namespace

// There are no unnamed files on Windows: the temporary file is always named.
AtomicFile::AtomicFile(const std::string& target, Unnamed, Flush flush)
    : what_("'" + target + "'"),
      target_(FindOutputTarget(target)),
      flushed_(flush == Flush::ToDisk && target_.replaced) {
  if (!target_.replaced) {
    const HANDLE file =
        CreateFileW(Widen(target_.path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) ThrowWindowsFailure("write", what_, GetLastError());
    fd_ = DescriptorOf(file, what_);
    return;
  }
  if (target_.existing) CheckReplaceable(target_.path, *target_.existing, what_);
  // No console event comes between the file's making and its registration.
  const SignalHold hold;
  std::string temporary;
  const HANDLE file = CreateTemporary(target_.path, temporary, what_);
  temporary_ = std::move(temporary);
  AddPendingTemporary(temporary_.c_str());
  fd_ = DescriptorOf(file, what_);
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) _close(fd_);
  if (!temporary_.empty()) {
    DeleteFileW(Widen(temporary_).c_str());
    WithdrawPendingTemporary(temporary_.c_str());
  }
}

void AtomicFile::Write(std::string_view bytes) {
  WriteAll(fd_, bytes, what_);
}

// ReplaceFileW keeps what the old file has beyond its bytes and attributes
// (its security descriptor, its streams); a new file is moved in.
// Writes from positions would take turns on the one handle: the bytes go
// in order instead.
bool AtomicFile::CanWriteAt() const {
  return false;
}

void AtomicFile::WriteAt(std::string_view, std::uint64_t) {
  throw std::logic_error("AtomicFile::WriteAt is not available on Windows");
}

void AtomicFile::Seal() {
  if (sealed_) return;
  if (target_.replaced) {
    if (target_.existing) CopyMetadata(target_.path, *target_.existing, fd_, what_);
    if (flushed_ && !FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(fd_))))
      ThrowWindowsFailure("write", what_, GetLastError());
  }
  const int fd = fd_;
  fd_ = -1;
  if (_close(fd) != 0) ThrowSystemFailure("write", what_, errno);
  sealed_ = true;
  if (target_.replaced) ReachStep("sealed");
}

void AtomicFile::Commit() {
  Seal();
  if (!target_.replaced) return;
  const SignalHold hold;
  const std::wstring from = FullPath(temporary_, what_);
  const std::wstring to = FullPath(target_.path, what_);
  const bool done = target_.existing
                        ? ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                        : MoveFileExW(from.c_str(), to.c_str(),
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!done) ThrowWindowsFailure("write", what_, GetLastError());
  WithdrawPendingTemporary(temporary_.c_str());
  temporary_.clear();
  ReachStep("committed");
}

void SetCommitStepHook(void (*hook)(const char* step)) {
  stepHook = hook;
}

}  // namespace morvane::cli

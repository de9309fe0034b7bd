#include <windows.h>

#include <string>

#include "cli/files/api_failure.h"
#include "cli/files/output_target.h"
#include "cli/files/wide_text.h"

namespace morvane::cli {
namespace {

// The path a symbolic link or junction finally leads to, so that the file
// it names is replaced and the link stays.
std::string FinalPath(HANDLE file, const std::string& what) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(
        file, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) ThrowWindowsFailure("write", what, GetLastError());
    if (length < path.size()) {
      path.resize(length);
      return Narrow(path);
    }
    path.resize(length);
  }
}

bool IsLink(const std::wstring& name) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Of the file there now, the Windows atomic file reads only that it is
// one, and whether it is read-only.
struct stat StatusOf(const BY_HANDLE_FILE_INFORMATION& file) {
  struct stat status {};
  const bool readOnly = (file.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  status.st_mode = _S_IFREG | (readOnly ? _S_IREAD : _S_IREAD | _S_IWRITE);
  status.st_nlink = static_cast<short>(file.nNumberOfLinks);
  return status;
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\");
  const bool drive = path.size() >= 2 && path[1] == ':';
  if (separator == std::string::npos) return drive ? path.substr(0, 2) + "." : ".";
  // The root of a drive or of the current drive keeps its separator.
  const bool root = separator == 0 || (drive && separator == 2);
  return path.substr(0, root ? separator + 1 : separator);
}

// A disk file, or a name where none is yet, is replaced.  A device (NUL,
// CON, COM1), a named pipe or a folder is written through, and fails there
// if it cannot be written.
OutputTarget FindOutputTarget(const std::string& name) {
  const std::string what = "'" + name + "'";
  const std::wstring wide = Widen(name);
  const HANDLE file = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return {true, name, std::nullopt};
    ThrowWindowsFailure("write", what, error);
  }
  BY_HANDLE_FILE_INFORMATION information{};
  const bool regular = GetFileType(file) == FILE_TYPE_DISK &&
                       GetFileInformationByHandle(file, &information) &&
                       (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  OutputTarget target{regular, name, std::nullopt};
  try {
    if (regular) {
      if (IsLink(wide)) target.path = FinalPath(file, what);
      target.existing = StatusOf(information);
    }
  } catch (...) {
    CloseHandle(file);
    throw;
  }
  CloseHandle(file);
  return target;
}

// Standard input has no name here that the output could be written to:
// there is no /dev/stdin, an anonymous pipe has no name at all, and the
// console's input (CONIN$) cannot be written.
bool IsStandardInputStream(const std::string&) {
  return false;
}

}  // namespace morvane::cli

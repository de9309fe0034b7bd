#include <io.h>
#include <windows.h>

#include "cli/files/api_failure.h"
#include "cli/files/file_metadata.h"
#include "cli/files/wide_text.h"

namespace morvane::cli {
namespace {

// What a file's attributes say of it rather than of its bytes.  The archive
// attribute is always set, as on any file just written: it tells backup
// programs that the file has changed.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

// The attributes, which Wine's ReplaceFileW does not carry over; that of
// Windows keeps them too, and the rest (creation time, security
// descriptor, alternate data streams) where the file system has them.
void CopyMetadata(const std::string& path, const struct stat&, int fd, const std::string& what) {
  WIN32_FILE_ATTRIBUTE_DATA old{};
  if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &old))
    ThrowWindowsFailure("keep the attributes of", what, GetLastError());
  FILE_BASIC_INFO basic{};  // times left at zero stay as they are
  basic.FileAttributes = (old.dwFileAttributes & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (!SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic))
    ThrowWindowsFailure("keep the attributes of", what, GetLastError());
}

}  // namespace morvane::cli

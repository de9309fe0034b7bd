#include <windows.h>

#include "cli/files/file_identity.h"
#include "cli/files/standard_stream.h"
#include "cli/files/wide_text.h"

namespace morvane::cli {
namespace {

// The volume's serial number and the file's index name one file, through
// whichever of its names or links it was opened.
std::optional<FileIdentity> IdentifyHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr ||
      !GetFileInformationByHandle(handle, &information))
    return std::nullopt;
  const bool regular = GetFileType(handle) == FILE_TYPE_DISK &&
                       (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  return FileIdentity{information.dwVolumeSerialNumber,
                      (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow,
                      regular,
                      (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow};
}

}  // namespace

std::optional<FileIdentity> IdentifyFile(const std::string& name) {
  if (name == kStandardStream) return IdentifyHandle(GetStdHandle(STD_INPUT_HANDLE));
  // No access asked, so a file that another program holds open is still
  // identified; backup semantics let a folder be opened too.
  const HANDLE handle =
      CreateFileW(Widen(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = IdentifyHandle(handle);
  CloseHandle(handle);
  return identity;
}

}  // namespace morvane::cli

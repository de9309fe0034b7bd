#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>

#include "cli/files/api_failure.h"
#include "cli/files/file_descriptor_io.h"
#include "cli/files/file_failure.h"
#include "cli/files/standard_stream.h"
#include "cli/files/wide_text.h"

namespace morvane::cli {
namespace {

// ReadFile and WriteFile move at most 4 GB - 1 at a call; this keeps each
// call well short of that.
constexpr DWORD kTransferBlock = 1 << 20;

// The C runtime's descriptors sit over Windows handles, which are read and
// written here directly, past the runtime's text mode.
HANDLE HandleOf(int fd, const std::string& action, const std::string& what) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) ThrowWindowsFailure(action, what, ERROR_INVALID_HANDLE);
  return handle;
}

}  // namespace

std::string ReadAll(int fd, const std::string& what, std::size_t sizeHint) {
  const HANDLE handle = HandleOf(fd, "read", what);
  std::string bytes;
  // One byte more than the hint, so a file of the expected size is read
  // to its end without the buffer doubling.
  bytes.reserve(sizeHint + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(std::max(bytes.capacity(), filled + kTransferBlock));
    const DWORD wanted =
        static_cast<DWORD>(std::min<std::size_t>(bytes.size() - filled, kTransferBlock));
    DWORD got = 0;
    if (!ReadFile(handle, bytes.data() + filled, wanted, &got, nullptr)) {
      // The writing end of a pipe closed: the end of the input.
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE) break;
      ThrowWindowsFailure("read", what, error);
    }
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  return bytes;
}

void WriteAll(int fd, std::string_view bytes, const std::string& what) {
  const HANDLE handle = HandleOf(fd, "write", what);
  while (!bytes.empty()) {
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kTransferBlock));
    DWORD put = 0;
    if (!WriteFile(handle, bytes.data(), wanted, &put, nullptr))
      ThrowWindowsFailure("write", what, GetLastError());
    bytes.remove_prefix(put);
  }
}

namespace {

// Calls use(fd, what, sizeHint) on the input that `path` names, "-" for
// standard input, and closes what it opened.
template <class Use>
auto WithInput(const std::string& path, Use use) {
  if (path == kStandardStream) return use(_fileno(stdin), std::string("standard input"), 0);
  const std::string what = "'" + path + "'";
  // Other programs may go on reading and writing the file meanwhile, as
  // they may on other systems.
  const HANDLE handle = CreateFileW(Widen(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) ThrowWindowsFailure("read", what, GetLastError());
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    ThrowSystemFailure("read", what, errno);
  }
  LARGE_INTEGER size{};
  const std::size_t sizeHint = GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &size)
                                   ? static_cast<std::size_t>(size.QuadPart)
                                   : 0;
  try {
    auto result = use(fd, what, sizeHint);
    _close(fd);
    return result;
  } catch (...) {
    _close(fd);
    throw;
  }
}

}  // namespace

std::string ReadInput(const std::string& path) {
  return WithInput(path, [](int fd, const std::string& what, std::size_t sizeHint) {
    return ReadAll(fd, what, sizeHint);
  });
}

void ReadInputWith(const std::string& path,
                   const std::function<void(std::size_t expected, const ReadMore& more,
                                            const FileAtPositions* file)>& read) {
  WithInput(path, [&](int fd, const std::string& what, std::size_t expected) {
    const HANDLE handle = HandleOf(fd, "read", what);
    // Read in order only: reads from positions on one handle take turns.
    read(expected, [handle, &what](char* into, std::size_t size) -> std::size_t {
      DWORD got = 0;
      if (!ReadFile(handle, into, static_cast<DWORD>(std::min<std::size_t>(size, kTransferBlock)),
                    &got, nullptr)) {
        const DWORD error = GetLastError();
        if (error == ERROR_BROKEN_PIPE) return 0;
        ThrowWindowsFailure("read", what, error);
      }
      return got;
    }, nullptr);
    return 0;
  });
}

void WriteStandardOutput(std::string_view bytes) {
  WriteAll(_fileno(stdout), bytes, "standard output");
}

// The C runtime's own limit on open descriptors is raised to its most; the
// system sets none that a batch could meet.
void AllowManyOpenFiles() {
  _setmaxstdio(8192);
}

}  // namespace morvane::cli

#include "cli/files/file_metadata.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "cli/files/file_failure.h"

namespace morvane::cli {
namespace {

// The extended attribute that holds a file's access ACL.
constexpr const char* kAccessAcl = "system.posix_acl_access";

// The bytes that `get(buffer, size)` fills, asked once for the size and
// again while the value grows between the calls.  Empty where the file
// system keeps no extended attributes.
template <class Get>
std::string ReadAttributeBytes(Get get, const std::string& what) {
  for (;;) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0 && (errno == ENOTSUP || errno == ENODATA)) return {};
    if (size < 0) ThrowSystemFailure("read the extended attributes of", what, errno);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const ssize_t got = get(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return bytes;
    }
    if (errno != ERANGE) ThrowSystemFailure("read the extended attributes of", what, errno);
  }
}

}  // namespace

void CopyMetadata(const std::string& path, const struct stat& status, int fd,
                  const std::string& what) {
  // Done before fchmod, which chown could otherwise undo.
  [[maybe_unused]] const int ignored = fchown(fd, status.st_uid, status.st_gid);
  // An ACL that the directory's default gave the new file is not the old
  // file's; the old one, if any, is copied below with the other attributes.
  if (fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP)
    ThrowSystemFailure("keep the permissions of", what, errno);
  if (fchmod(fd, status.st_mode & 07777) != 0)
    ThrowSystemFailure("keep the permissions of", what, errno);

  const std::string names = ReadAttributeBytes(
      [&](char* buffer, std::size_t size) { return listxattr(path.c_str(), buffer, size); }, what);
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.c_str() + at);
    at += name.size() + 1;
    const std::string value = ReadAttributeBytes(
        [&](char* buffer, std::size_t size) {
          return getxattr(path.c_str(), name.c_str(), buffer, size);
        },
        what);
    if (fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0)
      ThrowSystemFailure("keep the extended attribute " + name + " of", what, errno);
  }
}

}  // namespace morvane::cli

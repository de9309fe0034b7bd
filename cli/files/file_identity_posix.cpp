/*
 * Identifies a file by the device and inode that stat reports, without opening it.
 */
#include "cli/files/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include "cli/files/standard_stream.h"

namespace morvane::cli {

std::optional<FileIdentity> IdentifyFile(const std::string& name) {
  struct stat status {};
  const int result =
      name == kStandardStream ? fstat(STDIN_FILENO, &status) : stat(name.c_str(), &status);
  // A missing file, a dangling link and a closed standard input all end here.
  if (result != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino), S_ISREG(status.st_mode),
                      static_cast<std::uint64_t>(status.st_size)};
}

}  // namespace morvane::cli

// What a replaced file keeps besides its bytes: owner, permissions, POSIX
// ACL and extended attributes.
#pragma once

#include <sys/stat.h>

#include <string>

namespace morvane::cli {

// Gives the open file `fd`, new and empty of attributes of its own but what
// its directory's default ACL put there, the metadata of the file at `path`
// (`status`, its stat).  The owner is kept only where the system allows
// it (a privileged user); everything else is kept or the call throws
// Failure naming `what`, so that no file ever comes back with more access
// than it had.
void CopyMetadata(const std::string& path, const struct stat& status, int fd,
                  const std::string& what);

}  // namespace morvane::cli

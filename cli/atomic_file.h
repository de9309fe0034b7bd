// An output file that appears complete or not at all.
//
// The bytes go to a temporary file in the target's directory, which is
// renamed over the target only on Commit().  Until then the target stays
// as it was; a file never committed is removed, also when the tool is
// stopped by SIGINT, SIGTERM or SIGHUP.
//
// A target that is a symbolic link is followed, so the link stays and the
// file it names is replaced.  A target that exists but is not a regular
// file (a terminal, a pipe, /dev/null), or that names a descriptor of the
// tool's own (/dev/stdout), cannot be replaced and is written directly.
#pragma once

#include <string>
#include <string_view>

namespace morvane::cli {

class AtomicFile {
 public:
  // Throws Failure when the file cannot be created.
  explicit AtomicFile(const std::string& target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void Write(std::string_view bytes);
  // Puts the written bytes in the target's place, with the target's
  // permissions and, where allowed, its owner; a new file gets the
  // permissions the umask leaves.  Throws Failure.
  void Commit();

 private:
  std::string target_;     // as the user named it, for messages
  std::string replaced_;   // the path that Commit() renames over
  std::string temporary_;  // empty when writing the target directly
  int fd_ = -1;
};

}  // namespace morvane::cli

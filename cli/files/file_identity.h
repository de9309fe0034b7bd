// Which file a name leads to, so that two names of one file are known as
// one: the same device and inode here, the same volume and file index on
// systems that have those instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morvane::cli {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool regular = false;  // a regular file, not a terminal, pipe or device
  std::uint64_t size = 0;  // in bytes, of a regular file
  friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.file == b.file;
  }
};

// The file that `name` leads to, its symbolic links followed, or what
// standard input is open on for "-"; nothing where there is no file to be
// found.  Never throws.
std::optional<FileIdentity> IdentifyFile(const std::string& name);

}  // namespace morvane::cli

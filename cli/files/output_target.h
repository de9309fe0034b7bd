// What an output name (-o OUT, or FILE under --in-place) leads to.
//
// A regular file, or a name where none is yet, is replaced whole: its
// symbolic links are followed one at a time, so a link stays, the file it
// names is replaced, and a link that leads nowhere has its target created
// as the shell's ">" would create it.  A name of an open descriptor of the
// tool's own (/dev/stdout, /dev/fd/1, or a link to one), or anything but a
// regular file (a terminal, a pipe, /dev/null), cannot be replaced and is
// written through.  A name of standard input follows the same rules: a
// file redirected in is replaced, and a pipe or a terminal is refused
// (IsStandardInputStream), since the output would go back into the input.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

namespace morvane::cli {

struct OutputTarget {
  // Set when the output goes to a new file that replaces `path`.
  bool replaced = false;
  std::string path;                     // replaced: the path to rename over
  std::optional<struct stat> existing;  // replaced: the file there now
};

// Throws Failure for a name that cannot be written, such as a loop of
// symbolic links.
OutputTarget FindOutputTarget(const std::string& name);

// The directory that holds `path`: "." for a bare name.
std::string DirectoryOf(const std::string& path);

// Whether `name` leads to the tool's standard input and that is a pipe or a
// terminal: a pipe by any name, a terminal, which is standard output as
// well, by a name of descriptor 0 (/dev/stdin, /dev/fd/0, ...).  Never
// throws.
bool IsStandardInputStream(const std::string& name);

}  // namespace morvane::cli

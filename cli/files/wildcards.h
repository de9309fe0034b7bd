// The names a FILE operand stands for.  A POSIX shell matches the wildcards
// of a command line before the tool starts; cmd.exe and PowerShell leave
// that to the program, so on Windows the tool matches them itself.
#pragma once

#include <string>
#include <vector>

namespace morvane::cli {

// On Windows, `operand` with its `*` and `?` matched, in any part of its
// path, case-insensitively as Windows names are, the names sorted in the
// byte order of their UTF-8; names that start with a dot only match a part
// of the pattern that starts with one, as in a POSIX shell.  Throws Failure
// when nothing matches.  Elsewhere, and for an operand without wildcards,
// `operand` alone.
std::vector<std::string> ExpandOperand(const std::string& operand);

}  // namespace morvane::cli

// POSIX ACLs and the facts about the test machine that the tool's tests
// depend on.
#pragma once

#include <sys/acl.h>

#include <filesystem>
#include <string>

namespace morvane::cli::testing {

// Sets the ACL of `type` (ACL_TYPE_ACCESS, ACL_TYPE_DEFAULT) on `path`
// from its short text form ("u::rw-,g::r--,o::---").  Returns 0 or errno.
int SetAcl(const std::filesystem::path& path, acl_type_t type, const std::string& text);

// The access ACL of `path`, one entry a line, users and groups by number,
// the permission bits' entries included; a file without an ACL gives
// those alone.
std::string AclText(const std::filesystem::path& path);

// Whether `path` has entries beyond those of its permission bits.
bool HasAcl(const std::filesystem::path& path);

// Whether the tool runs under AddressSanitizer, which reserves more address
// space than any limit here allows and, with LeakSanitizer, needs a thread
// of its own at exit.
bool UnderAddressSanitizer();

// The permissions that the umask leaves of 0666: those of a new file.
mode_t NewFilePermissions();

}  // namespace morvane::cli::testing

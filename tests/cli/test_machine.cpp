/*
 * Wraps libacl and the umask for the tests. What libacl allocates is held by a unique_ptr that
 * calls acl_free, so the early returns free it too.
 */
#include "test_machine.h"

#include <acl/libacl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

namespace morvane::cli::testing {

int SetAcl(const std::filesystem::path& path, acl_type_t type, const std::string& text) {
  const std::unique_ptr<void, decltype(&acl_free)> acl(acl_from_text(text.c_str()), &acl_free);
  if (!acl) return errno;
  return acl_set_file(path.c_str(), type, static_cast<acl_t>(acl.get())) == 0 ? 0 : errno;
}

std::string AclText(const std::filesystem::path& path) {
  const std::unique_ptr<void, decltype(&acl_free)> acl(acl_get_file(path.c_str(), ACL_TYPE_ACCESS),
                                                       &acl_free);
  if (!acl) return "no ACL: " + std::to_string(errno);
  const std::unique_ptr<char, decltype(&acl_free)> text(
      acl_to_any_text(static_cast<acl_t>(acl.get()), nullptr, '\n', TEXT_NUMERIC_IDS), &acl_free);
  return text ? std::string(text.get()) + "\n" : "";
}

bool HasAcl(const std::filesystem::path& path) {
  // The call gives 1, 0 or, on failure, -1, so a path whose ACL cannot be read counts as having
  // none.
  return acl_extended_file(path.c_str()) == 1;
}

bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

mode_t NewFilePermissions() {
  // The mask can be read only by setting it, so the second call puts it back. A mask of 022 gives
  // 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace morvane::cli::testing

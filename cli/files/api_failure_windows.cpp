/*
 * Looks up the system's text for a Windows error code and throws it as the end of a Failure's
 * message.
 */
#include "cli/files/api_failure.h"

#include <windows.h>

#include "cli/files/file_failure.h"
#include "cli/files/wide_text.h"

namespace morvane::cli {

std::string SystemMessage(unsigned long error) {
  wchar_t* buffer = nullptr;
  // The system allocates the text and stores its address in `buffer`, hence the cast; LocalFree
  // releases it once copied.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message(buffer, length);
  LocalFree(buffer);
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
    message.pop_back();
  // A failed lookup gives length 0, so the number stands in for the text.
  if (message.empty()) return "system error " + std::to_string(error);
  return Narrow(message);
}

void ThrowWindowsFailure(const std::string& action, const std::string& what, unsigned long error) {
  throw Failure("cannot " + action + " " + what + ": " + SystemMessage(error));
}

}  // namespace morvane::cli

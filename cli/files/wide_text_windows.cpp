/*
 * Converts between UTF-8 and UTF-16 with two API calls each way: the first, given no buffer,
 * returns the size, and the second fills a string of that size.
 */
#include "cli/files/wide_text.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace morvane::cli {
namespace {

// The API takes lengths as int, where an unchecked cast could turn a huge size negative, and -1
// means null-terminated text.
int CheckedLength(std::size_t size) {
  if (size > INT_MAX) throw std::length_error("a name too long for the Windows API");
  return static_cast<int>(size);
}

}  // namespace

std::string Narrow(std::wstring_view wide) {
  // The API fails on a length of 0, so empty text returns early.
  if (wide.empty()) return {};
  const int units = CheckedLength(wide.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int bytes = CheckedLength(utf8.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, wide.data(), size);
  return wide;
}

}  // namespace morvane::cli

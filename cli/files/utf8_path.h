// Paths from and to the tool's UTF-8 names.  On Windows a std::filesystem
// path made from a narrow string reads it in the ANSI code page, and gives
// one back in it, which garbles any name beyond ASCII (ñandú.txt): the
// name goes through UTF-16 instead.  Elsewhere the bytes pass as they are.
#pragma once

#include <filesystem>
#include <string>

#ifdef _WIN32
#include "cli/files/wide_text.h"
#endif

namespace morvane::cli {

inline std::filesystem::path PathOf(const std::string& utf8) {
#ifdef _WIN32
  return std::filesystem::path(Widen(utf8));
#else
  return std::filesystem::path(utf8);
#endif
}

inline std::string NameOf(const std::filesystem::path& path) {
#ifdef _WIN32
  return Narrow(path.native());
#else
  return path.string();
#endif
}

}  // namespace morvane::cli

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <string_view>

#include "cli/files/file_failure.h"
#include "cli/files/wide_text.h"
#include "cli/files/wildcards.h"

namespace morvane::cli {
namespace {

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

bool HasWildcards(std::wstring_view text) {
  return text.find_first_of(L"*?") != std::wstring_view::npos;
}

wchar_t Folded(wchar_t c) {
  return static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c)));
}

// Whether `name` matches `pattern`, where `*` stands for any run of
// characters and `?` for one.  The last `*` met is where a mismatch goes
// back to, which keeps the work linear in practice.
bool Matches(std::wstring_view pattern, std::wstring_view name) {
  std::size_t p = 0, n = 0, star = std::wstring_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == L'?' || Folded(pattern[p]) == Folded(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

// The names in `folder` (as written, ending in a separator, or empty for
// the current folder) that match `part`.  Only folders when `folders`.
std::vector<std::wstring> MatchesIn(const std::wstring& folder, std::wstring_view part,
                                    bool folders) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (name.starts_with(L'.') && !part.starts_with(L'.')) continue;
    if (folders && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (Matches(part, name)) names.push_back(folder + std::wstring(name));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

}  // namespace

std::vector<std::string> ExpandOperand(const std::string& operand) {
  const std::wstring pattern = Widen(operand);
  if (!HasWildcards(pattern)) return {operand};
  // The parts of the path, each matched in the folders that the parts
  // before it matched.  What comes before the first part with wildcards
  // stays as it is written, a drive or a share included.
  std::vector<std::wstring> paths{L""};
  std::size_t from = 0;
  while (from < pattern.size()) {
    std::size_t end = from;
    while (end < pattern.size() && !IsSeparator(pattern[end])) ++end;
    const std::wstring_view part = std::wstring_view(pattern).substr(from, end - from);
    const bool last = end == pattern.size();
    const std::wstring separator = last ? L"" : std::wstring(1, pattern[end]);
    std::vector<std::wstring> next;
    for (const std::wstring& path : paths) {
      if (!HasWildcards(part)) {
        next.push_back(path + std::wstring(part) + separator);
        continue;
      }
      for (std::wstring& match : MatchesIn(path, part, !last))
        next.push_back(std::move(match) + separator);
    }
    paths = std::move(next);
    from = end + 1;
  }
  std::vector<std::string> names;
  for (const std::wstring& path : paths)
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) names.push_back(Narrow(path));
  if (names.empty()) throw Failure("'" + operand + "' matches no file");
  std::ranges::sort(names);
  return names;
}

}  // namespace morvane::cli

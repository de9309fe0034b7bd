#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <streambuf>

#include "cli/files/process.h"
#include "cli/files/signals.h"
#include "cli/files/wide_text.h"

namespace morvane::cli {
namespace {

// Standard error, written line by line: as UTF-16 to a console, whose code
// page would garble the UTF-8 of a name such as ñandú.txt, and as the
// UTF-8 bytes themselves to a file or a pipe.
class StandardErrorBuffer : public std::streambuf {
 public:
  ~StandardErrorBuffer() override { sync(); }

 protected:
  int_type overflow(int_type byte) override {
    if (traits_type::eq_int_type(byte, traits_type::eof())) return sync() == 0 ? 0 : byte;
    line_ += traits_type::to_char_type(byte);
    if (byte == '\n') sync();
    return byte;
  }

  int sync() override {
    if (line_.empty()) return 0;
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    DWORD done = 0;
    BOOL written;
    if (GetConsoleMode(handle, &mode)) {
      const std::wstring wide = Widen(line_);
      written = WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr);
    } else {
      written = WriteFile(handle, line_.data(), static_cast<DWORD>(line_.size()), &done, nullptr);
    }
    line_.clear();
    return written ? 0 : -1;
  }

 private:
  std::string line_;
};

std::vector<std::string> WideArguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int at = 0; at < count; ++at) arguments.push_back(Narrow(wide[at]));
  LocalFree(wide);
  return arguments;
}

}  // namespace

// The C runtime's arguments are in the ANSI code page, which cannot hold
// every name, so the command line is taken as UTF-16 instead.  The standard
// streams are set to binary: text mode would write each LF as CR LF and
// double the CR of a CR LF.
Process StartProcess(int, char**) {
  HandleSignals();
  for (FILE* stream : {stdin, stdout, stderr})
    if (const int fd = _fileno(stream); fd >= 0) _setmode(fd, _O_BINARY);
  static StandardErrorBuffer buffer;
  static std::ostream diagnostics(&buffer);
  return {WideArguments(), diagnostics};
}

}  // namespace morvane::cli

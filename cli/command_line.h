// The command line of morvane-cli, parsed with CLI11.
#pragma once

#include <optional>
#include <string>

#include "cli/file_text.h"

namespace morvane::cli {

// LosslessCompress is compress --lossless: only phrases written exactly as
// the dictionary writes them, so that decompress gives the text back.
enum class Pass { Compress, LosslessCompress, Decompress };

// "-" names standard input, as FILE and as the argument of -o.
inline constexpr const char* kStandardStream = "-";

struct Options {
  Pass pass = Pass::Compress;
  std::string input = kStandardStream;
  std::optional<std::string> output;  // -o; unset: standard output
  bool inPlace = false;
  Encoding encoding = Encoding::Utf8;
  bool stats = false;
};

// Either options to run with, or what to print and the status to exit with
// (help, version, or a usage error with status 2).
struct CommandLine {
  std::optional<Options> options;
  int exitStatus = 0;
  std::string standardOutput;
  std::string standardError;
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace morvane::cli

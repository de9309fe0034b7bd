// The Perl baseline (perl_baseline.pl), run from the benchmarks that set
// the engines or the tool beside it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "coding/dictionary.h"
#include "support/literal_windows1252.h"

namespace morvane::bench {

struct Timing {
  double compress = 0, decompress = 0;
  double both() const { return compress + decompress; }
};

// The rows as the baseline reads them: phrase TAB code, one a line.
inline void WriteBaselineRows(const std::filesystem::path& file) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  for (const Row& row : kDictionary)
    std::fprintf(out, "%s\t%s\n", oracle::EncodeWindows1252(row.phrase).c_str(),
                 oracle::EncodeWindows1252(row.code).c_str());
  std::fclose(out);
}

// The seconds the baseline's two passes took on `text`; exits when it
// does not run.
inline Timing RunPerl(const std::string& script, const std::filesystem::path& rows,
                      const std::filesystem::path& text) {
  const std::string command =
      "perl '" + script + "' '" + rows.string() + "' '" + text.string() + "'";
  std::FILE* out = popen(command.c_str(), "r");
  Timing timing;
  if (out == nullptr ||
      std::fscanf(out, "compress %lf decompress %lf", &timing.compress, &timing.decompress) != 2) {
    std::cerr << "the Perl baseline did not run: " << command << "\n";
    std::exit(1);
  }
  pclose(out);
  return timing;
}

}  // namespace morvane::bench

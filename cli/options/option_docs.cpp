// Makes a file of the documentation from its template: each marker line in
// TEMPLATE is replaced by what the option table gives for it, and the rest
// is copied as it is.  Run by the build for the manual page and the bash
// completion.
// Usage: morvane_option_docs TEMPLATE OUTPUT

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "cli/options/option_completion.h"
#include "cli/options/option_manual.h"

namespace {

struct Marker {
  std::string_view line;
  void (*write)(std::ostream&);
};

const Marker kMarkers[] = {
    {R"(.\" SYNOPSIS: made from the option table at build time)",
     morvane::cli::WriteManualSynopsis},
    {R"(.\" OPTIONS: made from the option table at build time)", morvane::cli::WriteManualOptions},
    {"# The tables: made from the option table at build time", morvane::cli::WriteCompletionTables},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: morvane_option_docs TEMPLATE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::ofstream out(argv[2]);
  std::string line;
  while (in && out && std::getline(in, line)) {
    const Marker* marker = nullptr;
    for (const Marker& candidate : kMarkers)
      if (line == candidate.line) marker = &candidate;
    if (marker)
      marker->write(out);
    else
      out << line << '\n';
  }
  if (!in.eof() || !out.flush()) {
    std::cerr << "morvane_option_docs: cannot make " << argv[2] << " from " << argv[1] << '\n';
    out.close();
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}

// The plain greedy table generator that dictionary tools for game scripts
// use, as the yardstick for tables chosen by `morvane-cli train`:
//
//   morvane_greedy_table FILE... -o TABLE [--exact] [--rows N] [--max-chars N]
//
// FILEs are Windows-1252 text.  Over and over it takes the phrase that
// saves the most game bytes, its occurrences times its length less the
// code's two bytes, and takes those occurrences out of the text, so that
// no other phrase counts them any more.  Phrases are 3 to 16 characters
// that a table may hold (printable ASCII but brackets).  It stops when the
// rows (764) or the phrase characters (as many as the built-in rows hold)
// run out; a phrase longer than the characters left is passed over.  The
// rows are written longest first, with the built-in table's codes in
// order, in the form `morvane-cli table` writes.
//
// Counting ignores letter case, as the default pass does; --exact counts
// phrases as written, for the lossless pass.  A phrase is written as it
// is most often spelled where it was taken.  Occurrences are those that
// can all be replaced: "aaaa" holds "aaa" once.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/table_quality/greedy.h"

namespace {

int Usage() {
  std::cerr
      << "usage: morvane_greedy_table FILE... -o TABLE [--exact] [--rows N] [--max-chars N]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  std::string out;
  bool exact = false;
  std::size_t rows = morvane::kRowCount, chars = morvane::bench::BuiltInPhraseChars();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    try {
      if (arg == "-o")
        out = value();
      else if (arg == "--exact")
        exact = true;
      else if (arg == "--rows")
        rows = std::stoul(value());
      else if (arg == "--max-chars")
        chars = std::stoul(value());
      else if (!arg.empty() && arg[0] == '-')
        return Usage();
      else
        files.push_back(arg);
    } catch (const std::exception&) {
      return Usage();
    }
  }
  if (files.empty() || out.empty() || rows == 0 || rows > morvane::kRowCount) return Usage();

  std::string text;
  for (const std::string& name : files) {
    std::ifstream in(name, std::ios::binary);
    if (!in) {
      std::cerr << "morvane_greedy_table: cannot read " << name << "\n";
      return 1;
    }
    text.append(std::istreambuf_iterator<char>(in), {});
    text += '\n';  // no phrase runs from one file into the next
  }

  const morvane::bench::GreedyTable table =
      morvane::bench::ChooseGreedyTable(text, exact, rows, chars);
  if (!table.problem.empty()) {
    std::cerr << "morvane_greedy_table: " << table.problem << "\n";
    return 1;
  }

  std::ofstream file(out, std::ios::binary);
  std::int64_t saving = 0;
  std::size_t used = 0;
  for (const auto& pick : table.picks) {
    saving += pick.saving;
    used += pick.phrase.size();
  }
  file << "# Greedy table: " << table.picks.size() << " rows, " << used << " phrase characters, "
       << (exact ? "counted as written" : "counted ignoring case") << ", " << saving
       << " game bytes saved on the training text as counted\n";
  for (const auto& row : table.rows) {
    char code[5];
    std::snprintf(code, sizeof code, "%04X", row.value);
    file << code << '=' << std::string(row.phrase.begin(), row.phrase.end()) << '\n';
  }
  file.close();
  if (!file) {
    std::cerr << "morvane_greedy_table: cannot write " << out << "\n";
    return 1;
  }
  std::cout << table.picks.size() << " rows, " << used << " phrase characters, " << saving
            << " game bytes counted on the training text\n";
  return 0;
}

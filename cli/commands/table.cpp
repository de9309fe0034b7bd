#include "cli/commands/table.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <optional>

#include "cli/commands/problem_message.h"
#include "cli/files/atomic_file.h"
#include "cli/files/file_descriptor_io.h"
#include "coding/passes.h"
#include "text/utf8.h"

namespace morvane::cli {
namespace {

std::string Utf8(std::u16string_view text) {
  std::string bytes;
  text::AppendUtf8(text, bytes);
  return bytes;
}

// "151E" for "[15 1E]".
std::string HexBytes(std::u16string_view code) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(CodeValue(code)));
  return digits;
}

}  // namespace

std::string FormatTable(TableFormat format) {
  if (format == TableFormat::Json) {
    // One row a line, so that the file reads and compares as the others do.
    std::string rows = "[";
    for (std::size_t row = 0; row < kDictionary.size(); ++row) {
      const nlohmann::ordered_json object = {{"row", row + 1},
                                             {"code", Utf8(kDictionary[row].code)},
                                             {"bytes", HexBytes(kDictionary[row].code)},
                                             {"phrase", Utf8(kDictionary[row].phrase)}};
      rows += (row == 0 ? "\n" : ",\n") + object.dump();
    }
    return rows + "\n]\n";
  }
  std::string table = format == TableFormat::Tsv ? "code\tbytes\tphrase\n" : "";
  for (const Row& row : kDictionary) {
    if (format == TableFormat::Tsv) table += Utf8(row.code) + '\t';
    table +=
        HexBytes(row.code) + (format == TableFormat::Tsv ? '\t' : '=') + Utf8(row.phrase) + '\n';
  }
  return table;
}

int RunTable(const Options& options, std::ostream& diagnostics) {
  try {
    const std::string table = FormatTable(options.tableFormat);
    if (!options.output) {
      WriteStandardOutput(table);
      return 0;
    }
    // The table can always be made again.
    AtomicFile file(*options.output, AtomicFile::Unnamed::WherePossible,
                    AtomicFile::Flush::ToSystem);
    file.Write(table);
    file.Commit();
    return 0;
  } catch (...) {
    diagnostics << DescribeCaughtException("");
    return 1;
  }
}

}  // namespace morvane::cli

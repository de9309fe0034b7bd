/*
 * Loads the table file, if one is named, into a copy of the options, then hands that copy to the
 * chosen command and returns its exit status.
 */
#include "cli/app.h"

#include "cli/commands/batch.h"
#include "cli/commands/check.h"
#include "cli/commands/table.h"
#include "cli/commands/train.h"

namespace morvane::cli {

int Run(const Options& given, std::ostream& diagnostics) {
  Options options = given;
  // The table command gets the name unread, with its rows left as given.
  if (options.table && options.command != Command::Table) {
    // Refused before any work, every problem told.
    std::optional<Table> rows = LoadTable(*options.table, options.encoding, diagnostics);
    if (!rows) return 1;
    options.rows = std::move(*rows);
  }
  switch (options.command) {
    case Command::Check:
      return RunCheck(options, diagnostics);
    case Command::Table:
      return RunTable(options, diagnostics);
    case Command::Train:
      return RunTrain(options, diagnostics);
    case Command::Pass:
      break;
  }
  return RunPasses(options, diagnostics);
}

}  // namespace morvane::cli

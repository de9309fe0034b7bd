/*
 * Hands the options to the chosen command and returns its status unchanged.
 */
#include "cli/app.h"

#include "cli/batch.h"
#include "cli/check.h"
#include "cli/table.h"

namespace morvane::cli {

int Run(const Options& options, std::ostream& diagnostics) {
  switch (options.command) {
    case Command::Check:
      return RunCheck(options, diagnostics);
    case Command::Table:
      return RunTable(options, diagnostics);
    // Leaves the switch, so a value not listed would run the passes too.
    case Command::Pass:
      break;
  }
  return RunPasses(options, diagnostics);
}

}  // namespace morvane::cli

#include "cli/app.h"

#include "cli/commands/batch.h"
#include "cli/commands/check.h"
#include "cli/commands/table.h"

namespace morvane::cli {

int Run(const Options& options, std::ostream& diagnostics) {
  switch (options.command) {
    case Command::Check:
      return RunCheck(options, diagnostics);
    case Command::Table:
      return RunTable(options, diagnostics);
    case Command::Pass:
      break;
  }
  return RunPasses(options, diagnostics);
}

}  // namespace morvane::cli

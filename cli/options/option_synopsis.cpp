/*
 * Builds the synopsis in one pass over the option table, joining an option to the last item if it
 * excludes every option there.
 */
#include "cli/options/option_synopsis.h"

#include <algorithm>

namespace morvane::cli {

std::vector<SynopsisItem> SynopsisOf(Scope scope) {
  std::vector<SynopsisItem> items;
  for (const OptionEntry& entry : OptionTable()) {
    if (!(entry.scopes & scope) || (entry.scopes & kProgram)) continue;
    // For compress, -o, --in-place and --output-dir share one item.
    const bool alternative =
        !items.empty() && std::ranges::all_of(items.back(), [&](const OptionEntry* other) {
          return (entry.excludes & Bit(other->id)) != 0;
        });
    if (alternative)
      items.back().push_back(&entry);
    else
      items.push_back({&entry});
  }
  return items;
}

}  // namespace morvane::cli

// The table that `morvane --table FILE` names: the file `morvane-cli
// table` writes, or one of the user's own in its form, read as morvane-cli
// reads it (UTF-8; its phrases are ASCII).
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "coding/passes.h"

namespace morvane::window {

// The table in the file at `path`; nothing when the file cannot be read
// or the passes cannot take its rows, and then `problems` holds each
// reason, in file order, as "PATH:LINE: reason" (or "PATH: reason" for
// the file as a whole).
std::optional<Table> ReadTableFile(const QString& path, std::vector<std::string>& problems);

}  // namespace morvane::window

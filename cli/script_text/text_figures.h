// What a text counts as a script file writes it, for --stats and --report.
#pragma once

#include <cstddef>

namespace morvane::cli {

struct TextFigures {
  std::size_t characters = 0;
  std::size_t gameBytes = 0;  // each bracketed byte group counts its bytes
  TextFigures& operator+=(const TextFigures& more) {
    characters += more.characters;
    gameBytes += more.gameBytes;
    return *this;
  }
};

}  // namespace morvane::cli

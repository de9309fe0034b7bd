#include "coding/engine_interface.h"

#include <algorithm>

#include "threads/usable_cores.h"

namespace morvane {

unsigned EngineSettings::Threads() const {
  // The most threads a pass starts by itself.
  constexpr unsigned kMostThreads = 16;
  return threads != 0 ? threads : std::min(UsableCores(), kMostThreads);
}

}  // namespace morvane

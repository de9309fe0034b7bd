// The number of cores this process may run on: its affinity where the
// system tells it, else every core the machine has.  More threads than that
// only add the cost of starting and switching them.
#pragma once

namespace morvane {

unsigned UsableCores();

}  // namespace morvane

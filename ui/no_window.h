// Starting Qt where no window can open.  Qt aborts inside QApplication's
// constructor when it finds no platform to open a window on (no display, an
// X server that does not answer, a Wayland display without its plugin),
// after a page of advice that does not apply.  The program says what it
// tried in one line instead and ends with status 1.
#pragma once

#include <QApplication>
#include <memory>

#include "command_line.h"

namespace morvane::window {

// QApplication over `argc` and `argv`, which it keeps; returns only when
// the window system is open.
std::unique_ptr<QApplication> OpenApplication(int& argc, char** argv, const CommandLine& line);

}  // namespace morvane::window

// The window's command line: --help and --version of its own, and the
// options that Qt reads itself (-platform NAME, -display NAME, -style NAME,
// ...), which pass through to QApplication.
#pragma once

#include <string>

namespace morvane::window {

struct CommandLine {
  enum class Action { kOpenWindow, kPrintHelp, kPrintVersion, kRefuse };
  Action action = Action::kOpenWindow;
  // kRefuse: what is wrong, for the message.
  std::string problem;
  // The platform and the X display asked for with Qt's options, if any.
  std::string platform;
  std::string display;
};

CommandLine ReadCommandLine(int argc, const char* const* argv);

extern const char kUsage[];
extern const char kHelp[];

}  // namespace morvane::window

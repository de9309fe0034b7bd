// The window's command line: --help, --version and --table FILE of its
// own, and the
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
  // --table FILE: the file of the rows the passes run; empty for the
  // built-in ones.
  std::string table;
};

CommandLine ReadCommandLine(int argc, const char* const* argv);

extern const char kUsage[];
extern const char kHelp[];

}  // namespace morvane::window

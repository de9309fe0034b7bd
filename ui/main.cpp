/*
 * Settles the command line first, so help, version and refusals return before any Qt application
 * exists; otherwise it opens the window and runs the event loop until quit.
 */
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "Form1.h"
#include "command_line.h"
#include "no_window.h"

int main(int argc, char* argv[]) {
  using morvane::window::CommandLine;
  const CommandLine line = morvane::window::ReadCommandLine(argc, argv);
  switch (line.action) {
    case CommandLine::Action::kPrintHelp:
      std::fputs(morvane::window::kHelp, stdout);
      return EXIT_SUCCESS;
    case CommandLine::Action::kPrintVersion:
      std::puts("morvane " MORVANE_VERSION);
      return EXIT_SUCCESS;
    case CommandLine::Action::kRefuse:
      std::fprintf(stderr, "morvane: %s\n%s", line.problem.c_str(), morvane::window::kUsage);
      return 2;
    case CommandLine::Action::kOpenWindow:
      break;
  }
  // Must come before the form, as widgets need a live application; being declared first, it is
  // also destroyed after the form.
  const auto application = morvane::window::OpenApplication(argc, argv, line);
  QGuiApplication::setDesktopFileName(QStringLiteral("morvane"));
  Form1 form;
  form.show();
  return QApplication::exec();
}

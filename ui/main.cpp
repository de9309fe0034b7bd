/*
 * Starts the program: reads the command line, answers help, version and refused arguments without
 * opening a window, then loads the table, creates the application and runs the form until the
 * event loop ends. The exit status is 2 for a refused command line and EXIT_FAILURE for a table
 * that cannot be loaded.
 */
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Form1.h"
#include "command_line.h"
#include "no_window.h"
#include "table_file.h"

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
      // The usage text ends in its own line break, so the format adds none.
      std::fprintf(stderr, "morvane: %s\n%s", line.problem.c_str(), morvane::window::kUsage);
      return 2;
    case CommandLine::Action::kOpenWindow:
      break;
  }
  // A table the passes cannot take ends the start before any window, each
  // of its problems on a line of its own, as the other start errors end it.
  morvane::Table table = morvane::Table::BuiltIn();
  if (!line.table.empty()) {
    std::vector<std::string> problems;
    std::optional<morvane::Table> loaded =
        morvane::window::ReadTableFile(QString::fromLocal8Bit(line.table), problems);
    if (!loaded) {
      for (const std::string& problem : problems)
        std::fprintf(stderr, "morvane: %s\n", problem.c_str());
      return EXIT_FAILURE;
    }
    table = std::move(*loaded);
  }
  const auto application = morvane::window::OpenApplication(argc, argv, line);
  QGuiApplication::setDesktopFileName(QStringLiteral("morvane"));
  // Must come after the application, as Qt allows no widget without one; being declared later, the
  // form is also destroyed first.
  Form1 form(std::move(table));
  form.show();
  return QApplication::exec();
}

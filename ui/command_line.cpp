/*
 * Turns the program's arguments into a CommandLine that main acts on. One pass runs from left to
 * right: help and version requests and the first bad argument end it at once, while --table and
 * the options meant for Qt are checked, recorded where the window needs them, and passed over.
 * Qt's options are matched against fixed lists, so one that is not listed is refused instead of
 * being left for Qt to judge. The usage and help texts are kept here as well, for the caller to
 * print.
 */
#include "command_line.h"

#include <array>
#include <string_view>
#include <utility>

namespace morvane::window {
namespace {

using namespace std::string_view_literals;

// QGuiApplication's, QApplication's and the X11 platform's options.  Qt
// takes each with one dash or two, and -style and -stylesheet also as
// -style=NAME.
constexpr std::array kQtOptionsWithValue = {"platform"sv,
                                            "platformpluginpath"sv,
                                            "platformtheme"sv,
                                            "plugin"sv,
                                            "qwindowgeometry"sv,
                                            "geometry"sv,
                                            "qwindowtitle"sv,
                                            "title"sv,
                                            "qwindowicon"sv,
                                            "icon"sv,
                                            "session"sv,
                                            "display"sv,
                                            "name"sv,
                                            "visual"sv,
                                            "style"sv,
                                            "stylesheet"sv};
constexpr std::array kQtFlags = {"reverse"sv, "testability"sv, "widgetcount"sv, "nograb"sv,
                                 "dograb"sv};
// Matched as prefixes, with the value in the same argument: "-style=NAME" takes up one argument,
// while "-style NAME" is found in the list above and takes up two.
constexpr std::array kQtOptionsJoined = {"style="sv, "stylesheet="sv, "qmljsdebugger="sv};

template <class List>
bool Contains(const List& list, std::string_view name) {
  for (const std::string_view entry : list)
    if (entry == name) return true;
  return false;
}

template <class List>
bool StartsWithAny(const List& list, std::string_view name) {
  for (const std::string_view entry : list)
    if (name.starts_with(entry)) return true;
  return false;
}

}  // namespace

const char kUsage[] =
    "Usage: morvane [--help | --version] [--table FILE] [Qt options such as -platform NAME]\n";

const char kHelp[] =
    "Opens Morvane's window: type or paste dialogue text, then press Compress to\n"
    "replace the dictionary's phrases by their codes or Decompress to put them back.\n"
    "Usage: morvane [--help | --version] [--table FILE] [Qt options such as -platform NAME]\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "  --table FILE   run the passes with the rows of FILE, in the form that\n"
    "                 morvane-cli table writes, in place of the built-in ones\n"
    "  Qt's own options work as in every Qt program: -platform NAME, -display NAME,\n"
    "  -style NAME, -reverse, ...\n"
    "\n"
    "Keys in the window:\n"
    "  Ctrl+Enter                Compress\n"
    "  Ctrl+Shift+Enter          Decompress\n"
    "  Ctrl+Z                    Undo, a pass included\n"
    "  Ctrl+Shift+Z or Ctrl+Y    Redo\n"
    "  Tab                       to Compress, Decompress and the box in turn\n"
    "  Enter or Space            press the focused button\n"
    "\n"
    "For batch work on files use morvane-cli.\n";

CommandLine ReadCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  // Returns a copy of `line` as filled so far, so a table or platform read before the stopping
  // argument is still in the result.
  const auto finish = [&line](CommandLine::Action action, std::string problem = {}) {
    line.action = action;
    line.problem = std::move(problem);
    return line;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "-h" || argument == "--help") return finish(CommandLine::Action::kPrintHelp);
    if (argument == "--version") return finish(CommandLine::Action::kPrintVersion);

    // The window's own, as morvane-cli takes it: "--table FILE" or
    // "--table=FILE", never with an empty name.
    if (argument == "--table" || argument.starts_with("--table=")) {
      const bool joined = argument != "--table";
      // Checked before `++i` below, which would otherwise step onto the null pointer at
      // argv[argc].
      if (!joined && i + 1 == argc)
        return finish(CommandLine::Action::kRefuse, "option '--table' needs a file name");
      // "--table=" is 8 characters long, so "--table=a.txt" gives "a.txt". In the separate form
      // the next argument is taken whatever it looks like, even "--help"; a repeated option
      // replaces the earlier name.
      line.table = joined ? argument.substr(8) : argv[++i];
      if (line.table.empty())
        return finish(CommandLine::Action::kRefuse, "option '--table' needs a file name");
      continue;
    }

    std::string_view name = argument;
    // Brings both spellings down to one dash: "--platform" and "-platform" both end up as
    // "platform" once the other dash is removed below. A lone "-" or "--" is left too short and is
    // refused. `name` views `argument`, so messages can still quote the option as typed.
    if (name.starts_with("--")) name.remove_prefix(1);
    if (!name.starts_with('-') || name.size() < 2)
      return finish(CommandLine::Action::kRefuse, "unexpected argument '" + argument + "'");
    name.remove_prefix(1);
    if (Contains(kQtFlags, name) || StartsWithAny(kQtOptionsJoined, name)) continue;
    if (!Contains(kQtOptionsWithValue, name))
      return finish(CommandLine::Action::kRefuse, "unknown option '" + argument + "'");
    if (i + 1 == argc)
      return finish(CommandLine::Action::kRefuse, "option '" + argument + "' needs a value");

    // Stepping over the value keeps it from being read as an option in the next round. Most values
    // are dropped here, since Qt reads them itself; only the platform and the display are
    // recorded, the last one given winning.
    const std::string_view value = argv[++i];
    if (name == "platform") line.platform = value;
    if (name == "display") line.display = value;
  }
  return line;
}

}  // namespace morvane::window

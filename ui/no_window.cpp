#include "no_window.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace morvane::window {
namespace {

// What Qt and the libraries under it write to the standard error while the
// window system opens (Qt's warnings, a Wayland library's complaint), held
// in a file until it is known whether Qt gets through.
class HeldErrors {
 public:
  HeldErrors() {
#ifdef Q_OS_UNIX
    std::fflush(stderr);
    file = std::tmpfile();
    if (file) {
      saved = dup(STDERR_FILENO);
      dup2(fileno(file), STDERR_FILENO);
    }
#endif
  }
  HeldErrors(const HeldErrors&) = delete;
  HeldErrors& operator=(const HeldErrors&) = delete;

  // Back to the real standard error; with `pass_on`, what was held goes
  // there.
  void Release(bool pass_on) {
#ifdef Q_OS_UNIX
    if (!file) return;
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    if (pass_on) {
      std::rewind(file);
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        std::fwrite(buffer, 1, n, stderr);
    }
    std::fclose(file);
    file = nullptr;
#else
    (void)pass_on;
#endif
  }

 private:
  std::FILE* file = nullptr;
  int saved = -1;
};

HeldErrors* heldErrors = nullptr;
QtMessageHandler qtHandler = nullptr;
std::string failureLine;

// Qt's fatal message is its abort: the one line replaces it and its advice.
void FailInOneLine(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    qtHandler(type, context, text);
    return;
  }
  heldErrors->Release(false);
  std::fputs(failureLine.c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(EXIT_FAILURE);
}

std::string Variable(const char* name) {
  return qEnvironmentVariable(name).toStdString();
}

// What Qt was given to open a window with.
std::string WhatWasTried(const CommandLine& line) {
  std::string platform = line.platform.empty() ? Variable("QT_QPA_PLATFORM") : line.platform;
  const std::string x = line.display.empty() ? Variable("DISPLAY") : line.display;
  const std::string wayland = Variable("WAYLAND_DISPLAY");
  std::vector<std::string> tried;
  if (!platform.empty()) tried.push_back("platform " + platform);
  if (!x.empty()) tried.push_back("DISPLAY=" + x);
  if (!wayland.empty()) tried.push_back("WAYLAND_DISPLAY=" + wayland);
  if (x.empty() && wayland.empty()) {
    const std::string unset = "DISPLAY and WAYLAND_DISPLAY are unset";
    return tried.empty() ? unset : "tried " + tried.front() + "; " + unset;
  }
  std::string list = "tried " + tried.front();
  for (std::size_t i = 1; i < tried.size(); ++i) list += ", " + tried[i];
  return list;
}

}  // namespace

std::unique_ptr<QApplication> OpenApplication(int& argc, char** argv, const CommandLine& line) {
  failureLine =
      "morvane: no window can open (" + WhatWasTried(line) + "); for batch work use morvane-cli\n";
  HeldErrors held;
  heldErrors = &held;
  qtHandler = qInstallMessageHandler(FailInOneLine);
  auto application = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(qtHandler);
  held.Release(true);
  heldErrors = nullptr;
  return application;
}

}  // namespace morvane::window

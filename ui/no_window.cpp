#include "no_window.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#ifdef Q_OS_UNIX
#include <signal.h>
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

  // The real standard error while errors are held, else -1.
  int Real() const {
    return file ? saved : -1;
  }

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

// A message of Qt's, held with what the handler needs to write it later.
struct HeldMessage {
  QtMsgType type;
  // Copied, as the plugin that wrote them may be unloaded; null stays null.
  std::optional<QByteArray> file, function, category;
  int line;
  QString text;
};

std::optional<QByteArray> Copied(const char* text) {
  if (!text) return std::nullopt;
  return QByteArray(text);
}

const char* Pointer(const std::optional<QByteArray>& text) {
  return text ? text->constData() : nullptr;
}

HeldErrors* heldErrors = nullptr;
QtMessageHandler qtHandler = nullptr;
std::vector<HeldMessage> heldMessages;
std::string failureLine;
// The platforms asked for, for the failure line.
std::string platformsAsked;

// A platform plugin that Qt could not load, and went on to the next.
bool IsPlatformFallback(const HeldMessage& message) {
  return message.category && *message.category == "qt.qpa.plugin" &&
         message.text.startsWith(QLatin1String("Could not load the Qt platform plugin"));
}

// The platforms that Qt's abort lists as the ones it has, when none of
// those asked for is among them: without them a wrong name is no help.
std::string PlatformsQtHas(const QString& abort) {
  static const QRegularExpression kList(
      QStringLiteral("Available platform plugins are: ([^\\n]*)\\."));
  const QRegularExpressionMatch match = kList.match(abort);
  if (!match.hasMatch() || platformsAsked.empty()) return {};
  const QStringList has = match.captured(1).split(QStringLiteral(", "));
  for (const QString& asked : QString::fromStdString(platformsAsked).split(QLatin1Char(';')))
    if (has.contains(asked.section(QLatin1Char(':'), 0, 0))) return {};
  return "; the platforms Qt has: " + match.captured(1).toStdString();
}

// Qt's fatal message is its abort: the one line replaces it and its advice.
// Other messages are held until Qt gets through or gives up.
void FailInOneLine(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    heldMessages.push_back({type, Copied(context.file), Copied(context.function),
                            Copied(context.category), context.line, text});
    return;
  }
  heldErrors->Release(false);
  std::string line = failureLine;
  line.insert(line.find(')'), PlatformsQtHas(text));
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(EXIT_FAILURE);
}

#ifdef Q_OS_UNIX
// A display that takes the connection and never answers would hold Qt
// forever: after this long, the program gives up with the one line.
constexpr unsigned kSecondsToOpen = 5;
int realErrors = -1;

extern "C" void GiveUpOpening(int) {
  // Only what is safe in a signal handler: the line is written as it is.
  if (realErrors >= 0) {
    const ssize_t written = write(realErrors, failureLine.data(), failureLine.size());
    (void)written;
  }
  _exit(EXIT_FAILURE);
}
#endif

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
  platformsAsked = line.platform.empty() ? Variable("QT_QPA_PLATFORM") : line.platform;
  HeldErrors held;
  heldErrors = &held;
  qtHandler = qInstallMessageHandler(FailInOneLine);
#ifdef Q_OS_UNIX
  realErrors = held.Real() >= 0 ? held.Real() : STDERR_FILENO;
  struct sigaction giveUp = {}, before = {};
  giveUp.sa_handler = GiveUpOpening;
  sigaction(SIGALRM, &giveUp, &before);
  alarm(kSecondsToOpen);
#endif
  auto application = std::make_unique<QApplication>(argc, argv);
#ifdef Q_OS_UNIX
  alarm(0);
  sigaction(SIGALRM, &before, nullptr);
  realErrors = -1;
#endif
  qInstallMessageHandler(qtHandler);
  // Where Qt went on from a platform that failed to one that opened, what
  // the failed one said (Qt's warnings and its libraries' complaints) is
  // no news: the fallback is meant to be silent.
  // Qt's messages up to its last fallback came from the platforms it left.
  std::size_t firstNews = 0;
  for (std::size_t k = 0; k < heldMessages.size(); ++k)
    if (IsPlatformFallback(heldMessages[k])) firstNews = k + 1;
  held.Release(firstNews == 0);
  heldErrors = nullptr;
  for (std::size_t k = firstNews; k < heldMessages.size(); ++k) {
    const HeldMessage& message = heldMessages[k];
    const QMessageLogContext context(Pointer(message.file), message.line, Pointer(message.function),
                                     Pointer(message.category));
    qtHandler(message.type, context, message.text);
  }
  heldMessages.clear();
  return application;
}

}  // namespace morvane::window

#include <QApplication>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

#include "Form1.h"

namespace {

// Qt aborts when it finds no display; say what is wrong instead.  A platform
// asked for explicitly (QT_QPA_PLATFORM=offscreen, xcb, ...) is left to Qt.
bool DisplayMissing() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
         qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
  return false;
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
  if (DisplayMissing()) {
    std::fputs(
        "morvane: no display found (DISPLAY and WAYLAND_DISPLAY are unset); "
        "for batch work use morvane-cli\n",
        stderr);
    return EXIT_FAILURE;
  }
  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("morvane"));
  Form1 form;
  form.show();
  return app.exec();
}

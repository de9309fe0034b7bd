// The program started from a shell: its own options, Qt's options, and
// starts where no window can open.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Environment changes: "NAME=value" sets, "NAME" alone removes.
using Changes = QStringList;

// An X display number that no server listens on.
QString DeadXDisplay() {
  // Counts up from 63 past each number whose socket file exists: with X63 taken and X64 free the
  // result is ":64". The number is only looked up, not reserved.
  int number = 63;
  while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) ++number;
  return QStringLiteral(":%1").arg(number);
}

// The whole line, its newline included, since the tests compare standard error exactly.
// DeadXDisplay's ":63" put in as "tried DISPLAY=:63" lands between the brackets.
QString NoWindowLine(const QString& tried) {
  return QStringLiteral("morvane: no window can open (%1); for batch work use morvane-cli\n")
      .arg(tried);
}

// Follows the error line in the rows where the command line itself is refused. It is compared word
// for word, so a change to the program's usage text has to be made here too.
const QString kUsage = QStringLiteral(
    "Usage: morvane [--help | --version] [--table FILE] [Qt options such as -platform NAME]\n");

// Writes `bytes` to `path`; the path.
QString Written(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // An empty string means that the file could not be opened or took fewer bytes than given. The
  // file closes on return, so its bytes are out before the program is started with the path.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
  return path;
}

}  // namespace

// Runs the built program as a separate process for each data row and judges it from outside, by
// exit code, output and whether it keeps running. Each `_data` slot fills the table for the slot
// of the same name, which starts the program through Start and does its own waiting.
class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this first and skips the rest if it fails; the data slots already write their
  // tables into the directory.
  void initTestCase() { QVERIFY(runtimeDirectory.isValid()); }
  void endsWithoutAWindow_data();
  void endsWithoutAWindow();
  void qtOptionsOpenTheWindow_data();
  void qtOptionsOpenTheWindow();
  void displayThatNeverAnswers_data();
  void displayThatNeverAnswers();

 private:
  void Start(QProcess& morvane, const QStringList& arguments, const Changes& changes);

  // Where a Wayland client looks for the compositor's socket: none here.
  QTemporaryDir runtimeDirectory;
};

// Launches the program without waiting for it. The order matters: the inherited environment is
// stripped of display settings first and `changes` go in last, so a row can put back what was
// removed.
void StartupTest::Start(QProcess& morvane, const QStringList& arguments, const Changes& changes) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Inherited from a desktop session, any of these could let a window open or alter the "tried
  // ..." text, and the results would depend on the machine.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
    environment.remove(QString::fromLatin1(name));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDirectory.path());
  for (const QString& change : changes) {
    // Splits at the first "=", so a value may contain more of them. "DISPLAY=:63" has it at index
    // 7: the name is the 7 characters before, the value starts at index 8.
    const qsizetype equals = change.indexOf(QLatin1Char('='));
    if (equals < 0)
      environment.remove(change);
    else
      environment.insert(change.left(equals), change.mid(equals + 1));
  }
  morvane.setProcessEnvironment(environment);
  // No shell comes between, so "wayland;xcb" reaches the program as one argument.
  morvane.start(QStringLiteral(MORVANE_EXECUTABLE), arguments);
}

// In these rows status 0 goes with help and version, 2 with a command line that is refused and 1
// with a refused table or no window to open. The column types must match those fetched in
// endsWithoutAWindow.
void StartupTest::endsWithoutAWindow_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<Changes>("changes");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("out");
  QTest::addColumn<QString>("error");

  // Has no newline at its end, so it is looked for within the output and the rest of the help text
  // may change freely.
  const QString help = QStringLiteral("Usage: morvane");
  QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << Changes() << 0 << help
                          << QString();
  // Asks for xcb while DISPLAY is unset: status 0 shows that help needs no X server.
  QTest::newRow("-h, with Qt's options before it")
      << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("-h")}
      << Changes() << 0 << help << QString();
  QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << Changes() << 0
                             << QStringLiteral("morvane " MORVANE_VERSION "\n") << QString();
  QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << Changes() << 2
                                  << QString()
                                  << QStringLiteral("morvane: unknown option '--bogus'\n") + kUsage;
  QTest::newRow("a file name") << QStringList{QStringLiteral("script.txt")} << Changes() << 2
                               << QString()
                               << QStringLiteral("morvane: unexpected argument 'script.txt'\n") +
                                      kUsage;
  QTest::newRow("Qt's option without its value")
      << QStringList{QStringLiteral("-platform")} << Changes() << 2 << QString()
      << QStringLiteral("morvane: option '-platform' needs a value\n") + kUsage;

  // A table is read before any window opens: refused, it ends the start
  // even where no window could open.
  const QString refused = Written(runtimeDirectory.filePath(QStringLiteral("refused.tbl")),
                                  "1601=abc\n1601=abd\n1602=ab\n");
  QTest::newRow("--table naming a table the passes cannot take")
      << QStringList{QStringLiteral("--table"), refused} << Changes() << 1 << QString()
      << QStringLiteral("morvane: ") + refused +
             QStringLiteral(":2: the code [16 01] is given twice, first on line 1\nmorvane: ") +
             refused + QStringLiteral(":3: the phrase \"ab\" is shorter than 3 characters\n");
  // The reason after the file name is left open by the pattern, but it must be there and fit on
  // one line.
  QTest::newRow("--table naming no file")
      << QStringList{QStringLiteral("--table=") +
                     runtimeDirectory.filePath(QStringLiteral("none.tbl"))}
      << Changes() << 1 << QString() << QStringLiteral("^morvane: [^\n]*/none\\.tbl: [^\n]+\n$");
  QTest::newRow("--table without its file")
      << QStringList{QStringLiteral("--table")} << Changes() << 2 << QString()
      << QStringLiteral("morvane: option '--table' needs a file name\n") + kUsage;
  // Had the next word been taken as the name, the errors of refused.tbl and status 1 would come
  // instead.
  QTest::newRow("--table= with an empty name, the next word not taken")
      << QStringList{QStringLiteral("--table="), refused} << Changes() << 2 << QString()
      << QStringLiteral("morvane: option '--table' needs a file name\n") + kUsage;

  const QString dead = DeadXDisplay();
  QTest::newRow("no display at all")
      << QStringList() << Changes() << 1 << QString()
      << NoWindowLine(QStringLiteral("DISPLAY and WAYLAND_DISPLAY are unset"));
  QTest::newRow("an X display that does not answer")
      << QStringList() << Changes{QStringLiteral("DISPLAY=") + dead} << 1 << QString()
      << NoWindowLine(QStringLiteral("tried DISPLAY=") + dead);
  // The switch is reported as DISPLAY, just like the variable, although the variable itself is
  // unset here.
  QTest::newRow("-display naming one that does not answer")
      << QStringList{QStringLiteral("-display"), dead} << Changes() << 1 << QString()
      << NoWindowLine(QStringLiteral("tried DISPLAY=") + dead);
  QTest::newRow("a Wayland display without a compositor")
      << QStringList()
      << Changes{QStringLiteral("WAYLAND_DISPLAY=wayland-none"),
                 QStringLiteral("XDG_SESSION_TYPE=wayland")}
      << 1 << QString() << NoWindowLine(QStringLiteral("tried WAYLAND_DISPLAY=wayland-none"));
  // The expected line names the platform, then DISPLAY, then WAYLAND_DISPLAY, whatever order the
  // platform list has.
  QTest::newRow("Wayland, then X, neither answering")
      << QStringList{QStringLiteral("-platform"), QStringLiteral("wayland;xcb")}
      << Changes{QStringLiteral("WAYLAND_DISPLAY=wayland-none"), QStringLiteral("DISPLAY=") + dead}
      << 1 << QString()
      << NoWindowLine(QStringLiteral("tried platform wayland;xcb, DISPLAY=") + dead +
                      QStringLiteral(", WAYLAND_DISPLAY=wayland-none"));
  // A platform Qt does not have: the line names those it has, whatever
  // they are here (an error starting with "^" is a pattern).
  QTest::newRow("a platform whose plugin is not installed")
      << QStringList()
      << Changes{QStringLiteral("QT_QPA_PLATFORM=morvane-none"),
                 QStringLiteral("WAYLAND_DISPLAY=wayland-0")}
      << 1 << QString()
      << QStringLiteral(
             "^morvane: no window can open \\(tried platform morvane-none, "
             "WAYLAND_DISPLAY=wayland-0; the platforms Qt has: [a-z-]+(, [a-z-]+)*"
             ".*offscreen.*\\); for batch work use morvane-cli\n$");
  // Excluding ")" keeps the match for "offscreen" inside the brackets, so it has to be in the list
  // of platforms.
  QTest::newRow("-platform naming none Qt has")
      << QStringList{QStringLiteral("-platform"), QStringLiteral("bogus")} << Changes() << 1
      << QString()
      << QStringLiteral(
             "^morvane: no window can open \\(tried platform bogus; DISPLAY and "
             "WAYLAND_DISPLAY are unset; the platforms Qt has: [^)]*offscreen[^)]*\\); "
             "for batch work use morvane-cli\n$");
}

// Each prints what it has to say and nothing more, and ends.
void StartupTest::endsWithoutAWindow() {
  QFETCH(QStringList, arguments);
  QFETCH(Changes, changes);
  QFETCH(int, status);
  QFETCH(QString, out);
  QFETCH(QString, error);

  QProcess morvane;
  Start(morvane, arguments, changes);
  QVERIFY(morvane.waitForFinished(20000));

  // Comes before the exit code, which means nothing after a crash.
  QCOMPARE(morvane.exitStatus(), QProcess::NormalExit);
  QCOMPARE(morvane.exitCode(), status);
  const QString printed = QString::fromLocal8Bit(morvane.readAllStandardOutput());
  if (out.endsWith(QLatin1Char('\n')))
    QCOMPARE(printed, out);
  else
    QVERIFY2(printed.contains(out), qPrintable(printed));
  const QString said = QString::fromLocal8Bit(morvane.readAllStandardError());
  // Patterns serve text that differs between machines. Otherwise the match is exact, so an empty
  // `error` demands that standard error stay empty.
  if (error.startsWith(QLatin1Char('^')))
    QVERIFY2(QRegularExpression(error).match(said).hasMatch(), qPrintable(said));
  else
    QCOMPARE(said, error);
}

void StartupTest::qtOptionsOpenTheWindow_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<Changes>("changes");
  // The offscreen platform needs no display, so this row can run anywhere the plugin is present.
  // "--reverse" has two dashes where its neighbours have one: both spellings must be accepted.
  QTest::newRow("-platform, -style, -reverse")
      << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"),
                     QStringLiteral("-style"), QStringLiteral("Fusion"),
                     QStringLiteral("--reverse")}
      << Changes();
  // "you" has exactly 3 characters, the shortest phrase that is not refused.
  QTest::newRow("--table with a table the passes take")
      << QStringList{QStringLiteral("--table"),
                     Written(runtimeDirectory.filePath(QStringLiteral("own.tbl")),
                             "1601=Morvane\n1602=you\n"),
                     QStringLiteral("-platform"), QStringLiteral("offscreen")}
      << Changes();
  QTest::newRow("Wayland not answering, falling back")
      << QStringList{QStringLiteral("-platform"), QStringLiteral("wayland;offscreen")}
      << Changes{QStringLiteral("WAYLAND_DISPLAY=wayland-none")};
}

// The window opens and stays open: it is still running when the test ends
// it, where a refused start would have ended at once.  A fallback from a
// platform that does not answer says nothing.
void StartupTest::qtOptionsOpenTheWindow() {
  QFETCH(QStringList, arguments);
  QFETCH(Changes, changes);

  QProcess morvane;
  Start(morvane, arguments, changes);
  // Needed before the next check: waitForFinished also returns false for a process that never
  // started, which would pass for a window staying open.
  QVERIFY(morvane.waitForStarted());
  // Running into the timeout is the success here, so each row takes three seconds. If the program
  // does end, its own message explains the failure.
  QVERIFY2(!morvane.waitForFinished(3000), morvane.readAllStandardError().constData());
  morvane.kill();
  QVERIFY(morvane.waitForFinished());
  QCOMPARE(QString::fromLocal8Bit(morvane.readAllStandardError()), QString());
}

void StartupTest::displayThatNeverAnswers_data() {
  QTest::addColumn<QString>("platform");
  QTest::newRow("Wayland") << QStringLiteral("wayland");
  QTest::newRow("X11") << QStringLiteral("xcb");
}

// A display socket that takes the connection and never writes: the start
// is given up within its bound, five seconds, with the one line.
void StartupTest::displayThatNeverAnswers() {
  QFETCH(QString, platform);
  // Declared before the process, so it is destroyed after it: even when a check returns early, the
  // socket outlasts the program.
  QLocalServer silent;
  Changes changes{QStringLiteral("QT_QPA_PLATFORM=") + platform};
  QString tried;
  if (platform == QLatin1String("wayland")) {
    // Start sets XDG_RUNTIME_DIR to this same directory, where the client resolves the bare name
    // in WAYLAND_DISPLAY.
    QVERIFY(silent.listen(runtimeDirectory.filePath(QStringLiteral("wayland-silent"))));
    changes += QStringLiteral("WAYLAND_DISPLAY=wayland-silent");
    tried = QStringLiteral("tried platform wayland, WAYLAND_DISPLAY=wayland-silent");
  } else {
    // libxcb looks for display N first at this name in the abstract
    // namespace, where any process may listen.
    const QString display = DeadXDisplay();
    // Has to be set before listen, which creates the socket. Below, mid(1) drops the colon, so
    // ":63" gives the name "/tmp/.X11-unix/X63".
    silent.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    QVERIFY(silent.listen(QStringLiteral("/tmp/.X11-unix/X") + display.mid(1)));
    changes += QStringLiteral("DISPLAY=") + display;
    tried = QStringLiteral("tried platform xcb, DISPLAY=") + display;
  }

  QProcess morvane;
  QElapsedTimer waited;
  waited.start();
  Start(morvane, {}, changes);
  QVERIFY(morvane.waitForStarted());
  // The server never reads what the program sends; the connection only
  // has to be there.  Events are let through so that it is taken.
  while (morvane.state() != QProcess::NotRunning && waited.elapsed() < 20000) {
    // No event loop runs during the test, so the server notices the connection only here; the wait
    // after it pauses for at most 50 ms a round.
    QCoreApplication::processEvents();
    morvane.waitForFinished(50);
  }
  // Tells a program that ended from a loop that ran out of its 20 seconds.
  QCOMPARE(morvane.state(), QProcess::NotRunning);
  QCOMPARE(morvane.exitCode(), 1);
  QCOMPARE(QString::fromLocal8Bit(morvane.readAllStandardError()), NoWindowLine(tried));
  // The connection is still pending because nothing here takes it from the server. It shows that
  // the program gave up on a silent display, not on a missing one.
  QVERIFY2(silent.hasPendingConnections(), "the program never connected");
}

// Without a GUI application the test itself needs no display, yet it has the event handling that
// the local server depends on.
QTEST_GUILESS_MAIN(StartupTest)
#include "startup_test.moc"

// The program started where there is no display at all.
#include <QProcess>
#include <QtTest>

class NoDisplayTest : public QObject {
  Q_OBJECT

 private slots:
  void saysSoInOneLineAndFails() {
    QProcess morvane;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With QT_QPA_PLATFORM inherited as offscreen, for example, Qt would need no display and the
    // program would start, so it is removed along with the two display variables.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
      environment.remove(QString::fromLatin1(name));
    morvane.setProcessEnvironment(environment);
    morvane.start(QStringLiteral(MORVANE_EXECUTABLE), QStringList());
    QVERIFY(morvane.waitForFinished(10000));

    // A crash can also leave a nonzero exit code, so the exit status is checked first: the program
    // has to end by itself.
    QCOMPARE(morvane.exitStatus(), QProcess::NormalExit);
    QVERIFY(morvane.exitCode() != 0);
    const QString message = QString::fromLocal8Bit(morvane.readAllStandardError());
    QCOMPARE(message.count(QLatin1Char('\n')), 1);
    QVERIFY(message.startsWith(QStringLiteral("morvane: no display found")));
    QVERIFY(message.contains(QStringLiteral("morvane-cli")));
  }
};

QTEST_GUILESS_MAIN(NoDisplayTest)
#include "no_display_test.moc"

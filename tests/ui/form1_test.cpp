// Form1 driven through its real widgets with mouse and key events.
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "Form1.h"

namespace {

QString Caption(qsizetype length) {
  return QStringLiteral("Morvane: %1 bytes").arg(length);
}

std::u16string U16(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<std::size_t>(text.size()));
}

// Sends `text` as one key press, the way a keyboard layout delivers a
// character that has no key of its own.
void Type(QWidget* widget, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &press);
  QApplication::sendEvent(widget, &release);
}

}  // namespace

class Form1Test : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void opensEmptyWithBareCaption();
  void layout_data();
  void layout();
  void stackingOrder();
  void fonts();
  void tabOrder();
  void typing_data();
  void typing();
  void clicks_data();
  void clicks();
  void roundTrip();
  void keyboardPressesButtons_data();
  void keyboardPressesButtons();
  void programText_data();
  void programText();
  void foreignCharacters_data();
  void foreignCharacters();
  void undoTakesBackReplacedCharacters();
  void closingEndsTheEventLoop();

 private:
  std::unique_ptr<Form1> form;
  QPlainTextEdit* txtMain = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* Command2 = nullptr;
};

void Form1Test::init() {
  form = std::make_unique<Form1>();
  txtMain = form->findChild<QPlainTextEdit*>(QStringLiteral("txtMain"));
  Command1 = form->findChild<QPushButton*>(QStringLiteral("Command1"));
  Command2 = form->findChild<QPushButton*>(QStringLiteral("Command2"));
  QVERIFY(txtMain && Command1 && Command2);
  form->show();
  QVERIFY(QTest::qWaitForWindowActive(form.get()));
}

void Form1Test::cleanup() {
  form.reset();
}

void Form1Test::opensEmptyWithBareCaption() {
  QCOMPARE(form->windowTitle(), QStringLiteral("Morvane"));
  QVERIFY(form->Text().empty());
  QCOMPARE(Command1->text(), QStringLiteral("Compress"));
  QCOMPARE(Command2->text(), QStringLiteral("Decompress"));
  QCOMPARE(QApplication::focusWidget(), Command1);
  QVERIFY(!form->windowIcon().isNull());
  QCOMPARE(txtMain->lineWrapMode(), QPlainTextEdit::NoWrap);
  QVERIFY(txtMain->horizontalScrollBar()->isVisible());
  QVERIFY(txtMain->verticalScrollBar()->isVisible());
}

void Form1Test::layout_data() {
  QTest::addColumn<QSize>("resizedTo");
  QTest::newRow("as opened") << QSize();
  QTest::newRow("enlarged") << QSize(900, 700);
  QTest::newRow("shrunk") << QSize(120, 90);
}

// The table's twips at 15 a pixel, whatever the window's size.
void Form1Test::layout() {
  QFETCH(QSize, resizedTo);
  QCOMPARE(form->size(), QSize(360, 280));
  if (resizedTo.isValid()) form->resize(resizedTo);

  QCOMPARE(txtMain->geometry(), QRect(0, 0, 361, 249));
  QCOMPARE(Command1->geometry(), QRect(0, 248, 177, 33));
  QCOMPARE(Command2->geometry(), QRect(176, 248, 185, 33));
}

void Form1Test::stackingOrder() {
  // Bottom to top: txtMain, Command2, Command1.
  const QObjectList& stack = form->children();
  QVERIFY(stack.indexOf(txtMain) < stack.indexOf(Command2));
  QVERIFY(stack.indexOf(Command2) < stack.indexOf(Command1));
  // On the overlapping pixels the upper control is the one hit.
  QCOMPARE(form->childAt(0, 248), Command1);
  QCOMPARE(form->childAt(176, 260), Command1);
  QCOMPARE(form->childAt(300, 248), Command2);
}

void Form1Test::fonts() {
  for (const QPushButton* button : {Command1, Command2}) {
    const QFont font = button->font();
    QCOMPARE(font.family(), QStringLiteral("Comic Sans MS"));
    QCOMPARE(font.pointSize(), 12);
    QCOMPARE(font.weight(), QFont::Bold);
    QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
  }
  QCOMPARE(txtMain->font(), QApplication::font(txtMain));
  QCOMPARE(form->font(), QApplication::font(form.get()));
}

void Form1Test::tabOrder() {
  const QList<QWidget*> order = {Command2, txtMain, Command1, Command2};
  for (QWidget* next : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), next);
  }
  QVERIFY(form->Text().empty());  // Tab in the box moved on, typing nothing
}

void Form1Test::typing_data() {
  QTest::addColumn<QTestEventList>("keys");
  QTest::addColumn<QString>("text");

  QTestEventList one;
  one.addKeyClick(Qt::Key_X, Qt::NoModifier);
  QTest::newRow("one character") << one << QStringLiteral("x");

  QTestEventList lines;
  lines.addKeyClick('a');
  lines.addKeyClick(Qt::Key_Return);
  lines.addKeyClick('b');
  QTest::newRow("letter, Enter, letter") << lines << QStringLiteral("a\r\nb");

  QTestEventList shiftEnter;
  shiftEnter.addKeyClick('a');
  shiftEnter.addKeyClick(Qt::Key_Return, Qt::ShiftModifier);
  shiftEnter.addKeyClick('b');
  QTest::newRow("letter, Shift+Enter, letter") << shiftEnter << QStringLiteral("a\r\nb");

  QTestEventList erased;
  erased.addKeyClick('a');
  erased.addKeyClick(Qt::Key_Return);
  erased.addKeyClick(Qt::Key_Backspace);
  erased.addKeyClick(Qt::Key_Backspace);
  QTest::newRow("typed and erased") << erased << QString();
}

void Form1Test::typing() {
  QFETCH(QTestEventList, keys);
  QFETCH(QString, text);
  QSignalSpy compressClicks(Command1, &QPushButton::clicked);
  QSignalSpy decompressClicks(Command2, &QPushButton::clicked);

  txtMain->setFocus();
  keys.simulate(txtMain);

  QCOMPARE(form->Text(), U16(text));
  QCOMPARE(form->windowTitle(), Caption(text.size()));
  QCOMPARE(compressClicks.count() + decompressClicks.count(), 0);
}

void Form1Test::clicks_data() {
  QTest::addColumn<bool>("compress");
  QTest::addColumn<QString>("before");
  QTest::addColumn<QString>("after");

  QTest::newRow("compress, empty box") << true << QString() << QString();
  QTest::newRow("decompress, empty box") << false << QString() << QString();
  QTest::newRow("compress, nothing to replace")
      << true << QStringLiteral("xyz") << QStringLiteral("xyz");
  QTest::newRow("compress, two lines") << true << QStringLiteral("Hi!\r\n@Do you want to go?")
                                       << QStringLiteral("Hi!\r\n[15 1E]go?");
  QTest::newRow("decompress, two lines")
      << false << QStringLiteral("[15 1E]go?\r\n[15 1e]stay?")
      << QStringLiteral("@Do you want to go?\r\n@Do you want to stay?");
}

// A click rewrites the box and refreshes the caption, even when neither
// the Text nor the box changes; right after start it turns the bare caption
// into a count.
void Form1Test::clicks() {
  QFETCH(bool, compress);
  QFETCH(QString, before);
  QFETCH(QString, after);
  if (!before.isEmpty()) form->SetText(U16(before));

  QTest::mouseClick(compress ? Command1 : Command2, Qt::LeftButton);

  QCOMPARE(form->Text(), U16(after));
  QCOMPARE(form->windowTitle(), Caption(after.size()));
  QCOMPARE(txtMain->blockCount(), after.count(QStringLiteral("\r\n")) + 1);
}

void Form1Test::roundTrip() {
  txtMain->setFocus();
  QTest::keyClicks(txtMain, QStringLiteral("@Do you want to go?"));

  QTest::mouseClick(Command1, Qt::LeftButton);
  QCOMPARE(form->Text(), u"[15 1E]go?");
  QCOMPARE(form->windowTitle(), Caption(10));

  QTest::mouseClick(Command2, Qt::LeftButton);
  QCOMPARE(form->Text(), u"@Do you want to go?");
  QCOMPARE(form->windowTitle(), Caption(19));
}

void Form1Test::keyboardPressesButtons_data() {
  QTest::addColumn<int>("tabs");
  QTest::addColumn<QString>("before");
  QTest::addColumn<QString>("after");
  QTest::newRow("Space on Compress")
      << 0 << QStringLiteral("@Do you want to go?") << QStringLiteral("[15 1E]go?");
  QTest::newRow("Tab, Space on Decompress")
      << 1 << QStringLiteral("[15 1E]go?") << QStringLiteral("@Do you want to go?");
}

void Form1Test::keyboardPressesButtons() {
  QFETCH(int, tabs);
  QFETCH(QString, before);
  QFETCH(QString, after);
  form->SetText(U16(before));

  for (int i = 0; i < tabs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);

  QCOMPARE(form->Text(), U16(after));
  QCOMPARE(form->windowTitle(), Caption(after.size()));
}

void Form1Test::programText_data() {
  QTest::addColumn<QString>("set");
  QTest::addColumn<QString>("text");
  QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("a\r\nb");
  QTest::newRow("lone CR and lone LF")
      << QStringLiteral("a\rb\nc") << QStringLiteral("a\r\nb\r\nc");
  QTest::newRow("LF CR is two breaks") << QStringLiteral("a\n\rb") << QStringLiteral("a\r\n\r\nb");
  QTest::newRow("trailing break") << QStringLiteral("a\r\n") << QStringLiteral("a\r\n");
  QTest::newRow("Windows-1252 beyond Latin-1 kept")
      << QStringLiteral("\u20AC\u2122\u0081\u00A0") << QStringLiteral("\u20AC\u2122\u0081\u00A0");
  QTest::newRow("outside Windows-1252")
      << QStringLiteral("x\u0101\u0080\U0001F600y") << QStringLiteral("x???y");
}

// Text written by the program, through Form1 or straight into the box.
void Form1Test::programText() {
  QFETCH(QString, set);
  QFETCH(QString, text);

  form->SetText(U16(set));
  QCOMPARE(form->Text(), U16(text));
  QCOMPARE(form->windowTitle(), Caption(text.size()));

  txtMain->setPlainText(set);
  QCOMPARE(form->Text(), U16(text));
}

void Form1Test::foreignCharacters_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<QString>("arriving");
  QTest::addColumn<QString>("text");
  for (const char* how : {"typed", "composed", "pasted"}) {
    QTest::addRow("%s, Latin Extended", how)
        << QString::fromLatin1(how) << QStringLiteral("\u0101") << QStringLiteral("a?b");
    QTest::addRow("%s, beyond U+FFFF", how)
        << QString::fromLatin1(how) << QStringLiteral("\U0001F600") << QStringLiteral("a?b");
    QTest::addRow("%s, euro sign kept", how)
        << QString::fromLatin1(how) << QStringLiteral("\u20AC") << QStringLiteral("a\u20ACb");
  }
  QTest::newRow("pasted, mixed") << QStringLiteral("pasted")
                                 << QStringLiteral("\u0101\u03A9\r\n\u20AC\U0001F600\u2028")
                                 << QStringLiteral("a??\r\n\u20AC?\r\nb");
}

void Form1Test::foreignCharacters() {
  QFETCH(QString, how);
  QFETCH(QString, arriving);
  QFETCH(QString, text);

  txtMain->setFocus();
  QTest::keyClick(txtMain, 'a');
  if (how == QLatin1String("typed")) {
    Type(txtMain, arriving);
  } else if (how == QLatin1String("composed")) {
    QInputMethodEvent commit;
    commit.setCommitString(arriving);
    QApplication::sendEvent(txtMain, &commit);
  } else {
    QApplication::clipboard()->setText(arriving);
    QTest::keySequence(txtMain, QKeySequence::Paste);
  }
  QTest::keyClick(txtMain, 'b');

  QCOMPARE(form->Text(), U16(text));
  QCOMPARE(form->windowTitle(), Caption(text.size()));
}

void Form1Test::undoTakesBackReplacedCharacters() {
  txtMain->setFocus();
  QTest::keyClick(txtMain, 'a');
  QApplication::clipboard()->setText(QStringLiteral("\u0101\u0101"));
  QTest::keySequence(txtMain, QKeySequence::Paste);
  QCOMPARE(form->Text(), u"a??");

  QTest::keySequence(txtMain, QKeySequence::Undo);
  QCOMPARE(form->Text(), u"a");
  QTest::keySequence(txtMain, QKeySequence::Redo);
  QCOMPARE(form->Text(), u"a??");
}

// Closing with text in the box asks nothing and ends the program's loop.
void Form1Test::closingEndsTheEventLoop() {
  form->SetText(u"unsaved");
  QTimer::singleShot(0, form.get(), [this] { form->close(); });
  QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });

  QCOMPARE(QApplication::exec(), 0);
  QVERIFY(!form->isVisible());
}

QTEST_MAIN(Form1Test)
#include "form1_test.moc"

// Form1 driven through its real widgets with mouse and key events.
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "Form1.h"
#include "TextBox.h"
#include "table_file.h"

namespace {

// Length counts UTF-16 units, which match bytes because the box holds only characters with one
// byte in Windows-1252. A line break counts as two: "a\r\nb" gives "Morvane: 4 bytes".
QString Caption(qsizetype length) {
  return QStringLiteral("Morvane: %1 bytes").arg(length);
}

// Copies by explicit length, not up to a terminator, so a NUL inside the text would be compared
// too. A character beyond U+FFFF stays two units.
std::u16string U16(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<std::size_t>(text.size()));
}

// Sends `text` as one key press, the way a keyboard layout delivers a
// character that has no key of its own.
void Type(QWidget* widget, const QString& text) {
  // With Key_unknown the text alone says what was typed, and a surrogate pair such as U+1F600
  // travels whole in a single event instead of as two half characters.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &press);
  QApplication::sendEvent(widget, &release);
}

// Goes through the real clipboard and the platform's paste shortcut, so the text takes the same
// way in as a user's paste. Whatever the clipboard held before is lost.
void Paste(QWidget* widget, const QString& text) {
  QApplication::clipboard()->setText(text);
  QTest::keySequence(widget, QKeySequence::Paste);
}

// Opens the box's context menu from the keyboard and chooses the entry
// named `action` (Qt's names: edit-undo, edit-redo, ...) with Enter.
void ChooseFromContextMenu(QPlainTextEdit* box, const QString& action) {
  // Set only after Enter has gone to the menu, so a false value at the end covers no menu, no such
  // entry and a disabled entry alike.
  bool chosen = false;
  // Queued before the event is sent: chosen is read as soon as sendEvent returns, so this has to
  // run in the event loop that spins while the menu is open. Queued afterwards, it would come too
  // late to choose anything.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* entry = menu ? menu->findChild<QAction*>(action) : nullptr;
    // The menu must be closed here as well, since an open popup would keep its event loop running
    // and the test would hang instead of failing.
    if (!entry || !entry->isEnabled()) {
      if (menu) menu->close();
      return;
    }
    // Enter triggers the active entry, so it is made active first; this spares counting arrow
    // presses, which would depend on the order of the entries.
    menu->setActiveAction(entry);
    QTest::keyClick(menu, Qt::Key_Return);
    chosen = true;
  });
  QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(10, 10),
                            box->viewport()->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(box->viewport(), &request);
  // By default a failed check returns from this helper only. The calling test is marked as failed
  // but runs on to its own next check.
  QVERIFY2(chosen, qPrintable(action + QStringLiteral(" was not there to choose")));
}

// Drags `mime` onto the box's viewport and drops it there, as a drag from
// another program arrives: enter, move, drop.  Returns whether the drop was
// taken.
bool Drop(QPlainTextEdit* box, const QMimeData& mime, QPoint at = QPoint(5, 5)) {
  // Copy, move and link are all offered, as a file manager would, which leaves the choice of
  // action to the box.
  const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  QWidget* viewport = box->viewport();
  QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  // A target that refuses the enter event gets no move and no drop in a real drag, so the sequence
  // ends here and counts as not taken.
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  QDropEvent drop(QPointF(at), actions, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  // Only the drop's own acceptance is reported; the answer to the move event is not looked at.
  return drop.isAccepted();
}

// The message box the window shows, if any, closed once its text is read.
QString TakeMessage(QWidget* window) {
  // Stays empty when nothing is shown, which is how the tests of accepted drops check that no
  // message came up. With several boxes visible the text of the last one found is returned, and
  // each of them is closed.
  QString said;
  for (QMessageBox* message : window->findChildren<QMessageBox*>()) {
    // A box already closed can still be a child of the window until it is deleted, so hidden ones
    // are passed over.
    if (!message->isVisible()) continue;
    said = message->text();
    message->close();
  }
  return said;
}

}  // namespace

// QtTest runs the private slots in the order declared, with init before and cleanup after each
// test and each data row, so each row begins with a new window, an empty box and an empty history.
// A slot ending in _data fills the table for the slot of the same name, which reads its row with
// QFETCH. The tests act through key, mouse and drop events and then check Text, the caption and
// the focus.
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
  void passesUndoAndRedo_data();
  void passesUndoAndRedo();
  void historyAroundPasses_data();
  void historyAroundPasses();
  void clickLeavesFocusInTheBox_data();
  void clickLeavesFocusInTheBox();
  void ctrlEnterRunsAPass_data();
  void ctrlEnterRunsAPass();
  void viewStaysAfterAPass_data();
  void viewStaysAfterAPass();
  void caretAfterAPass_data();
  void caretAfterAPass();
  void droppedFile_data();
  void droppedFile();
  void refusedDrop_data();
  void refusedDrop();
  void droppedText();
  void undoFromAFocusedButton_data();
  void undoFromAFocusedButton();
  void historyWithinItsBudget();
  void iconInEverySize();
  void focusFrameShowsFromTheStart();
  void copyKeepsNoBreakSpaces();
  void busyCursorDuringAPass();
  void closingEndsTheEventLoop();
  void passesRunALoadedTable();
  void tableFileProblems_data();
  void tableFileProblems();

 private:
  // Owns the window and through it the three widgets below, which are plain pointers into it: they
  // are valid only between init and cleanup.
  std::unique_ptr<Form1> form;
  QPlainTextEdit* txtMain = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* Command2 = nullptr;
};

// Finds the widgets by object name, so renaming one in the window breaks every test here at once.
// A check that fails in init makes QtTest skip the test body, so the bodies use the pointers
// without testing them.
void Form1Test::init() {
  form = std::make_unique<Form1>();
  txtMain = form->findChild<QPlainTextEdit*>(QStringLiteral("txtMain"));
  Command1 = form->findChild<QPushButton*>(QStringLiteral("Command1"));
  Command2 = form->findChild<QPushButton*>(QStringLiteral("Command2"));
  QVERIFY(txtMain && Command1 && Command2);
  form->show();
  // Keyboard focus exists only in an active window; without the wait QApplication::focusWidget()
  // could still be null when a test sends its first key.
  QVERIFY(QTest::qWaitForWindowActive(form.get()));
}

// Destroys the window before the next row makes its own, so two of them never compete for
// activation. The clipboard is not reset and carries over from test to test.
void Form1Test::cleanup() {
  form.reset();
}

// Checks the state before any input: the caption has no count yet, which differs from the
// "Morvane: 0 bytes" of a box that was typed in and emptied.
void Form1Test::opensEmptyWithBareCaption() {
  QCOMPARE(form->windowTitle(), QStringLiteral("Morvane"));
  QVERIFY(form->Text().empty());
  QCOMPARE(Command1->text(), QStringLiteral("Compress"));
  QCOMPARE(Command2->text(), QStringLiteral("Decompress"));
  QCOMPARE(QApplication::focusWidget(), Command1);
  QVERIFY(!form->windowIcon().isNull());
  QCOMPARE(txtMain->lineWrapMode(), QPlainTextEdit::NoWrap);
  // Both scroll bars are on show although an empty box has nothing to scroll, so they must be set
  // to stay visible rather than to appear as needed.
  QVERIFY(txtMain->horizontalScrollBar()->isVisible());
  QVERIFY(txtMain->verticalScrollBar()->isVisible());
}

void Form1Test::layout_data() {
  QTest::addColumn<QSize>("resizedTo");
  // A default QSize is -1 by -1 and so invalid, which layout() takes as leaving the window at its
  // opening size.
  QTest::newRow("as opened") << QSize();
  QTest::newRow("enlarged") << QSize(900, 700);
  // Smaller than the controls need, so a layout manager, if there were one, would have to squeeze
  // or move them.
  QTest::newRow("shrunk") << QSize(120, 90);
}

// The table's twips at 15 a pixel, whatever the window's size.
void Form1Test::layout() {
  QFETCH(QSize, resizedTo);
  // The opening size is checked in every row before the resize, as the fixed positions below are
  // laid out for a window of 360 by 280.
  QCOMPARE(form->size(), QSize(360, 280));
  if (resizedTo.isValid()) form->resize(resizedTo);

  // The rectangles overlap by one pixel. The box covers rows 0 to 248 and the buttons start at row
  // 248; Command1 covers columns 0 to 176 and Command2 starts at column 176. The right edge, 176 +
  // 185 = 361, lies one pixel beyond the window.
  QCOMPARE(txtMain->geometry(), QRect(0, 0, 361, 249));
  QCOMPARE(Command1->geometry(), QRect(0, 248, 177, 33));
  QCOMPARE(Command2->geometry(), QRect(176, 248, 185, 33));
}

void Form1Test::stackingOrder() {
  // Bottom to top: txtMain, Command2, Command1.
  const QObjectList& stack = form->children();
  // Qt keeps sibling widgets in their parent's child list in stacking order, the topmost last, so
  // a smaller index means further down.
  QVERIFY(stack.indexOf(txtMain) < stack.indexOf(Command2));
  QVERIFY(stack.indexOf(Command2) < stack.indexOf(Command1));
  // On the overlapping pixels the upper control is the one hit.
  QCOMPARE(form->childAt(0, 248), Command1);
  // Column 176 is the last one of Command1 and the first one of Command2, so this pixel tells
  // which button lies on top.
  QCOMPARE(form->childAt(176, 260), Command1);
  // Row 248 is the last one of the box and the first one of the buttons; at column 300 only the
  // box and Command2 meet.
  QCOMPARE(form->childAt(300, 248), Command2);
}

// QFont::family() gives the family asked for, not the one found, so the check holds on a machine
// without that font.
void Form1Test::fonts() {
  for (const QPushButton* button : {Command1, Command2}) {
    const QFont font = button->font();
    QCOMPARE(font.family(), QStringLiteral("Comic Sans MS"));
    QCOMPARE(font.pointSize(), 12);
    QCOMPARE(font.weight(), QFont::Bold);
    QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
  }
  // The box and the window keep the application's default font for their kind, so the buttons'
  // font must be set on the buttons and not on the window, from where it would be inherited.
  QCOMPARE(txtMain->font(), QApplication::font(txtMain));
  QCOMPARE(form->font(), QApplication::font(form.get()));
}

void Form1Test::tabOrder() {
  // Starts from Command1, which has the focus when the window opens. Command2 stands at both ends
  // to show that the order closes into a ring after three steps.
  const QList<QWidget*> order = {Command2, txtMain, Command1, Command2};
  for (QWidget* next : order) {
    // Each Tab goes to whichever widget has the focus at that moment, as the window system would
    // deliver it.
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

  // Qt's editor takes Shift+Enter as a line separator, U+2028, and not as a new paragraph. The
  // Text must show the same CR LF for both, or the two kinds of break would count differently in
  // the caption.
  QTestEventList shiftEnter;
  shiftEnter.addKeyClick('a');
  shiftEnter.addKeyClick(Qt::Key_Return, Qt::ShiftModifier);
  shiftEnter.addKeyClick('b');
  QTest::newRow("letter, Shift+Enter, letter") << shiftEnter << QStringLiteral("a\r\nb");

  // Four keys in, nothing left: the first Backspace takes the whole break although it counts as
  // two in the Text, the second takes the "a". The caption then reads "Morvane: 0 bytes".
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
  // Both buttons are watched because Enter typed in the box would press a default button if the
  // window had one.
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
  // The phrase replaced is "@Do you want to " with its final blank, so "go?" follows the code
  // directly. The break between the lines and the text that matches nothing stay as they are.
  QTest::newRow("compress, two lines") << true << QStringLiteral("Hi!\r\n@Do you want to go?")
                                       << QStringLiteral("Hi!\r\n[15 1E]go?");
  // The second code is written with a small "e": hex digits are read in either case.
  QTest::newRow("decompress, two lines")
      << false << QStringLiteral("[15 1E]go?\r\n[15 1e]stay?")
      << QStringLiteral("@Do you want to go?\r\n@Do you want to stay?");
}

// A click rewrites the box and refreshes the caption, even when the Text
// does not change; right after start it turns the bare caption into a
// count.
void Form1Test::clicks() {
  QFETCH(bool, compress);
  QFETCH(QString, before);
  QFETCH(QString, after);
  // Setting a text gives the caption its count, so the rows with an empty box leave SetText out
  // and really start from the bare caption.
  if (!before.isEmpty()) form->SetText(U16(before));

  QTest::mouseClick(compress ? Command1 : Command2, Qt::LeftButton);

  QCOMPARE(form->Text(), U16(after));
  QCOMPARE(form->windowTitle(), Caption(after.size()));
  // The document must hold true line breaks and not stray CR or LF characters inside a line: one
  // break in the Text means two blocks.
  QCOMPARE(txtMain->blockCount(), after.count(QStringLiteral("\r\n")) + 1);
}

// Types the text instead of setting it, then runs both passes on the same window, so the second
// works on what the first left in the box.
void Form1Test::roundTrip() {
  txtMain->setFocus();
  QTest::keyClicks(txtMain, QStringLiteral("@Do you want to go?"));

  QTest::mouseClick(Command1, Qt::LeftButton);
  QCOMPARE(form->Text(), u"[15 1E]go?");
  // Seven characters of code and "go?" make 10; the phrase has 16, so the restored text counts 16
  // + 3 = 19.
  QCOMPARE(form->windowTitle(), Caption(10));

  QTest::mouseClick(Command2, Qt::LeftButton);
  QCOMPARE(form->Text(), u"@Do you want to go?");
  QCOMPARE(form->windowTitle(), Caption(19));
}

void Form1Test::keyboardPressesButtons_data() {
  QTest::addColumn<int>("tabs");
  QTest::addColumn<int>("key");
  QTest::addColumn<QString>("before");
  QTest::addColumn<QString>("after");
  const QString plain = QStringLiteral("@Do you want to go?");
  const QString compressed = QStringLiteral("[15 1E]go?");
  // The tabs column counts the Tab presses from Compress, where the focus starts: 0 stays there, 1
  // reaches Decompress.
  QTest::newRow("Space on Compress") << 0 << int(Qt::Key_Space) << plain << compressed;
  QTest::newRow("Enter on Compress") << 0 << int(Qt::Key_Return) << plain << compressed;
  QTest::newRow("Tab, Space on Decompress") << 1 << int(Qt::Key_Space) << compressed << plain;
  QTest::newRow("Tab, Enter on Decompress") << 1 << int(Qt::Key_Return) << compressed << plain;
  QTest::newRow("Tab, keypad Enter on Decompress")
      << 1 << int(Qt::Key_Enter) << compressed << plain;
}

void Form1Test::keyboardPressesButtons() {
  QFETCH(int, tabs);
  QFETCH(int, key);
  QFETCH(QString, before);
  QFETCH(QString, after);
  form->SetText(U16(before));
  // Both buttons are watched so that a key which pressed the wrong one, or pressed twice, shows up
  // in the sum.
  QSignalSpy clicks[] = {QSignalSpy(Command1, &QPushButton::clicked),
                         QSignalSpy(Command2, &QPushButton::clicked)};

  for (int i = 0; i < tabs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  // Real keypad keys arrive with KeypadModifier set, so the simulated Enter carries it too; code
  // that compares modifiers exactly would otherwise never be tried with it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                  key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);

  QCOMPARE(form->Text(), U16(after));
  QCOMPARE(form->windowTitle(), Caption(after.size()));
  // The sum shows that exactly one press happened and the text which button it was: the other pass
  // would have left the text unchanged.
  QCOMPARE(clicks[0].count() + clicks[1].count(), 1);
}

void Form1Test::programText_data() {
  QTest::addColumn<QString>("set");
  QTest::addColumn<QString>("text");
  QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("a\r\nb");
  QTest::newRow("lone CR and lone LF")
      << QStringLiteral("a\rb\nc") << QStringLiteral("a\r\nb\r\nc");
  // Only CR followed by LF is a single break. In the other order each character ends a line of its
  // own, which leaves an empty line between "a" and "b".
  QTest::newRow("LF CR is two breaks") << QStringLiteral("a\n\rb") << QStringLiteral("a\r\n\r\nb");
  QTest::newRow("trailing break") << QStringLiteral("a\r\n") << QStringLiteral("a\r\n");
  // U+0081 has no character assigned in Windows-1252, yet it is kept as the byte of the same
  // value, and so is the no-break space U+00A0.
  QTest::newRow("Windows-1252 beyond Latin-1 kept")
      << QStringLiteral("\u20AC\u2122\u0081\u00A0") << QStringLiteral("\u20AC\u2122\u0081\u00A0");
  // Each foreign character becomes one "?", also U+1F600 with its two UTF-16 units, so three of
  // them give three marks. U+0080 is foreign because byte 0x80 stands for the euro sign in
  // Windows-1252.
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

  // Goes past Form1 and straight into the widget, so the filter has to sit in the box itself for
  // this to give the same Text.
  txtMain->setPlainText(set);
  QCOMPARE(form->Text(), U16(text));
}

void Form1Test::foreignCharacters_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<QString>("arriving");
  QTest::addColumn<QString>("text");
  // Three ways in with three characters each make nine rows; the names are built from the way so
  // that a failure tells which one let a character through.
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
  // Keys, input method commits and the clipboard reach an editor through different events, so a
  // filter hooked to only one of them would pass a third of the rows.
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
  // Typed after the foreign character to show where the caret is left: it must stand behind the
  // replacement, giving "a?b" and not "ab?".
  QTest::keyClick(txtMain, 'b');

  QCOMPARE(form->Text(), U16(text));
  QCOMPARE(form->windowTitle(), Caption(text.size()));
}

// The filter's replacement must belong to the same undo step as the paste. As a step of its own it
// would make the first Undo show the two foreign letters again instead of "a".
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

void Form1Test::passesUndoAndRedo_data() {
  // What is pasted and what the box then holds are separate columns because the filter may change
  // the paste: "MAN" with U+0101 after it arrives as "MAN?".
  QTest::addColumn<QString>("arriving");
  QTest::addColumn<QString>("before");
  QTest::addColumn<bool>("compress");
  QTest::addColumn<QString>("after");
  QTest::addColumn<QString>("undo");
  QTest::addColumn<QString>("redo");

  const QString keys = QStringLiteral("keys");
  const QString menu = QStringLiteral("menu");
  const QString ctrlY = QStringLiteral("Ctrl+Y");
  // The default compress loses letter case: only Undo brings "MAN" back.
  QTest::newRow("compress, Ctrl+Z, Ctrl+Shift+Z")
      << QStringLiteral("MAN, @Do you want to go?") << QStringLiteral("MAN, @Do you want to go?")
      << true << QStringLiteral("[17 D2], [15 1E]go?") << keys << keys;
  QTest::newRow("decompress, context menu")
      << QStringLiteral("[15 1E]go?") << QStringLiteral("[15 1E]go?") << false
      << QStringLiteral("@Do you want to go?") << menu << menu;
  QTest::newRow("compress after a paste the filter changed, context menu")
      << QStringLiteral("MAN\u0101\r\nMAN") << QStringLiteral("MAN?\r\nMAN") << true
      << QStringLiteral("[17 D2]?\r\n[17 D2]") << menu << menu;
  // The phrase comes back in small letters, "man", as the table holds it, so Undo and Decompress
  // are told apart by their results.
  QTest::newRow("decompress after a paste the filter changed, Ctrl+Z, Ctrl+Y")
      << QStringLiteral("\U0001F600[17 D2]") << QStringLiteral("?[17 D2]") << false
      << QStringLiteral("?man") << keys << ctrlY;
}

// Pasted text, a pass, then Undo and Redo in turn: each step of the box's
// history, the caption following each.  The paste itself, filtered, is one
// step more.
void Form1Test::passesUndoAndRedo() {
  QFETCH(QString, arriving);
  QFETCH(QString, before);
  QFETCH(bool, compress);
  QFETCH(QString, after);
  QFETCH(QString, undo);
  QFETCH(QString, redo);
  const auto undoOnce = [&] {
    if (undo == QLatin1String("menu"))
      ChooseFromContextMenu(txtMain, QStringLiteral("edit-undo"));
    else
      QTest::keyClick(txtMain, Qt::Key_Z, Qt::ControlModifier);
  };
  const auto redoOnce = [&] {
    if (redo == QLatin1String("menu"))
      ChooseFromContextMenu(txtMain, QStringLiteral("edit-redo"));
    else if (redo == QLatin1String("Ctrl+Y"))
      QTest::keyClick(txtMain, Qt::Key_Y, Qt::ControlModifier);
    else
      QTest::keyClick(txtMain, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  };
  // A failed comparison leaves only this lambda, so the steps after it still run, but the test
  // counts as failed.
  const auto expect = [&](const QString& text) {
    QCOMPARE(form->Text(), U16(text));
    QCOMPARE(form->windowTitle(), Caption(text.size()));
  };

  txtMain->setFocus();
  Paste(txtMain, arriving);
  expect(before);
  QTest::mouseClick(compress ? Command1 : Command2, Qt::LeftButton);
  expect(after);

  // The history has three states: empty, before and after. It is walked one step down and up, then
  // two steps down to the empty box and two up again, so a pass that left two steps, or a paste
  // split in two, would be caught.
  undoOnce();
  expect(before);
  redoOnce();
  expect(after);
  undoOnce();
  expect(before);
  undoOnce();
  expect(QString());
  redoOnce();
  expect(before);
  redoOnce();
  expect(after);
}

void Form1Test::historyAroundPasses_data() {
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<QStringList>("texts");
  QTest::newRow("typing after a pass, undone step by step, redone")
      << QStringList{"type MAN", "compress", "type  x", "undo", "undo", "redo", "redo"}
      << QStringList{"MAN", "[17 D2]", "[17 D2] x", "[17 D2]", "MAN", "[17 D2]", "[17 D2] x"};
  // The typed "x" must not join the earlier "MAN" into one typing step: Undo goes from "MANx" to
  // "MAN", not to the empty box. The last Redo finds nothing and changes nothing.
  QTest::newRow("typing after an undone pass is a step of its own and ends its redo")
      << QStringList{"type MAN", "compress", "undo", "type x", "undo", "redo", "redo"}
      << QStringList{"MAN", "[17 D2]", "MAN", "MANx", "MAN", "MANx", "MANx"};
  // Three steps lie behind the last text: typing, Compress and Decompress. Three Undos reach the
  // empty box, and two Redos go as far as "[17 D2]", one short of the end.
  QTest::newRow("two passes undone and redone in turn")
      << QStringList{"type MAN", "compress", "decompress", "undo", "undo", "undo", "redo", "redo"}
      << QStringList{"MAN", "[17 D2]", "man", "[17 D2]", "MAN", "", "MAN", "[17 D2]"};
  // The paste of " ok" was undone when Compress ran, so it is gone for good: the second Redo stays
  // at "[17 D2]".
  QTest::newRow("a pass ends the redo of an undone paste")
      << QStringList{"paste MAN", "paste  ok", "undo", "compress", "undo", "redo", "redo"}
      << QStringList{"MAN", "MAN ok", "MAN", "[17 D2]", "MAN", "[17 D2]", "[17 D2]"};
  QTest::newRow("a pass after an undone pass ends the redo of the first")
      << QStringList{"type MAN", "compress", "undo", "type  x", "compress", "undo", "undo", "redo"}
      << QStringList{"MAN", "[17 D2]", "MAN", "MAN x", "[17 D2] x", "MAN x", "MAN", "MAN x"};
}

// Passes, typing and pastes at the end of the text, Undo and Redo in any
// order: each Undo takes back the latest step still done, a pass being one
// step, and a new step ends what Redo could have done.  The caption follows each.
void Form1Test::historyAroundPasses() {
  QFETCH(QStringList, steps);
  QFETCH(QStringList, texts);
  txtMain->setFocus();
  for (qsizetype i = 0; i < steps.size(); ++i) {
    const QString& step = steps[i];
    // Everything after the first blank, further blanks included: "type  x" with two blanks gives "
    // x", which is how a row types a leading blank.
    const QString argument = step.section(QLatin1Char(' '), 1);
    // Passes and Undo move the caret, so it is sent to the end of the text first; the expected
    // texts all assume that new text is appended.
    if (step.startsWith(QLatin1String("type ")) || step.startsWith(QLatin1String("paste ")))
      QTest::keyClick(txtMain, Qt::Key_End, Qt::ControlModifier);
    // The last branch takes any other word as Redo, so a misspelled step in a row would silently
    // run as one.
    if (step.startsWith(QLatin1String("type ")))
      QTest::keyClicks(txtMain, argument);
    else if (step.startsWith(QLatin1String("paste ")))
      Paste(txtMain, argument);
    else if (step == QLatin1String("compress"))
      QTest::mouseClick(Command1, Qt::LeftButton);
    else if (step == QLatin1String("decompress"))
      QTest::mouseClick(Command2, Qt::LeftButton);
    else if (step == QLatin1String("undo"))
      QTest::keyClick(txtMain, Qt::Key_Z, Qt::ControlModifier);
    else
      QTest::keyClick(txtMain, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    const QString text = QString::fromStdU16String(form->Text());
    // Used instead of QCOMPARE so that the failure names the step, counted from 1, along with both
    // texts; the row name alone would not tell where in the sequence it went wrong.
    QVERIFY2(text == texts[i], qPrintable(QStringLiteral("after step %1 (%2): \"%3\", not \"%4\"")
                                              .arg(i + 1)
                                              .arg(step, text, texts[i])));
    QCOMPARE(form->windowTitle(), Caption(texts[i].size()));
  }
}

void Form1Test::clickLeavesFocusInTheBox_data() {
  QTest::addColumn<bool>("compress");
  QTest::newRow("Compress") << true;
  QTest::newRow("Decompress") << false;
}

// What is typed after a click goes on in the box; a blank presses nothing.
// Tab leaves the box as before.
void Form1Test::clickLeavesFocusInTheBox() {
  QFETCH(bool, compress);
  // The focus has to be in the box before the click, as the test is about a click that does not
  // take it away.
  txtMain->setFocus();
  QTest::keyClicks(txtMain, QStringLiteral("ab"));
  QSignalSpy clicks(compress ? Command1 : Command2, &QPushButton::clicked);

  QTest::mouseClick(compress ? Command1 : Command2, Qt::LeftButton);
  QCOMPARE(QApplication::focusWidget(), txtMain);
  // Sent to whichever widget has the focus. Had the click moved it to the button, the blank would
  // press that button and the count below would be 2. Neither pass finds anything in "ab", so the
  // text ends as "ab c".
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" c"));
  QTest::keyClick(txtMain, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), Command1);

  QCOMPARE(form->Text(), u"ab c");
  QCOMPARE(clicks.count(), 1);
}

// The focus column holds the object name of the widget that receives the key. The rows on a button
// use the shortcut of the other pass, so a button that simply took Enter as its own press would be
// found out.
void Form1Test::ctrlEnterRunsAPass_data() {
  QTest::addColumn<QString>("focus");
  QTest::addColumn<int>("key");
  QTest::addColumn<bool>("shift");
  QTest::addColumn<bool>("compressed");
  const QString box = QStringLiteral("txtMain");
  const QString compress = QStringLiteral("Command1");
  const QString decompress = QStringLiteral("Command2");
  QTest::newRow("Ctrl+Enter in the box") << box << int(Qt::Key_Return) << false << true;
  QTest::newRow("Ctrl+keypad Enter in the box") << box << int(Qt::Key_Enter) << false << true;
  QTest::newRow("Ctrl+Shift+Enter in the box") << box << int(Qt::Key_Return) << true << false;
  QTest::newRow("Ctrl+Enter on Decompress") << decompress << int(Qt::Key_Return) << false << true;
  QTest::newRow("Ctrl+Shift+Enter on Compress") << compress << int(Qt::Key_Return) << true << false;
}

// The pass runs wherever the focus is, which stays where it was; the box
// gains no line break.
void Form1Test::ctrlEnterRunsAPass() {
  QFETCH(QString, focus);
  QFETCH(int, key);
  QFETCH(bool, shift);
  QFETCH(bool, compressed);
  // One line holds a phrase and the other a code, so either pass changes exactly one of them, and
  // the result shows which pass ran.
  const QString plain = QStringLiteral("@Do you want to go?\r\n[15 1E]go?");
  form->SetText(U16(plain));
  auto* focused = form->findChild<QWidget*>(focus);
  focused->setFocus();

  Qt::KeyboardModifiers modifiers = Qt::ControlModifier;
  if (shift) modifiers |= Qt::ShiftModifier;
  // Ctrl+Enter on the keypad carries KeypadModifier as well, so a shortcut tied to the main Enter
  // key alone would miss it.
  if (key == Qt::Key_Enter) modifiers |= Qt::KeypadModifier;
  QTest::keyClick(focused, Qt::Key(key), modifiers);

  const QString after = compressed ? QStringLiteral("[15 1E]go?\r\n[15 1E]go?")
                                   : QStringLiteral("@Do you want to go?\r\n@Do you want to go?");
  QCOMPARE(form->Text(), U16(after));
  QCOMPARE(form->windowTitle(), Caption(after.size()));
  QCOMPARE(QApplication::focusWidget(), focused);
}

void Form1Test::viewStaysAfterAPass_data() {
  QTest::addColumn<bool>("compress");
  QTest::addColumn<int>("column");
  QTest::addColumn<int>("columnAfter");
  QTest::addColumn<int>("columnUndone");
  // A line of ten "@Do you want to go? " compresses to ten "[15 1E]go? ".
  QTest::newRow("compress, caret in the third phrase: after its code; undone, before \"go?\"")
      << true << 55 << 29 << 56;
  QTest::newRow("compress, caret in the eighth phrase") << true << 150 << 84 << 156;
  // The tenth code starts at 9 x 11 = 99, so column 100 is inside it. Its phrase ends at 180 + 16
  // = 196, and Undo puts the caret behind the code at 99 + 7 = 106.
  QTest::newRow("decompress, caret in the tenth code: after its phrase")
      << false << 100 << 196 << 106;
}

// The caret keeps its line and goes to its place in the line as the pass
// and its Undo rewrite it; the view keeps its place.
void Form1Test::viewStaysAfterAPass() {
  QFETCH(bool, compress);
  QFETCH(int, column);
  QFETCH(int, columnAfter);
  QFETCH(int, columnUndone);
  const QString line = QStringLiteral("@Do you want to go? ").repeated(10);
  const QString compressedLine = QStringLiteral("[15 1E]go? ").repeated(10);
  // 300 lines of ten phrases each are taller and wider than the box, so both scroll bars have room
  // for the values set below.
  QStringList lines(300, compress ? line : compressedLine);
  form->SetText(U16(lines.join(QStringLiteral("\r\n"))));
  QTextCursor caret(txtMain->document()->findBlockByNumber(200));
  caret.setPosition(caret.position() + column);
  txtMain->setTextCursor(caret);
  // Scrolled after the caret is placed, because placing it can scroll the view to show it and
  // would undo these values.
  txtMain->horizontalScrollBar()->setValue(40);
  txtMain->verticalScrollBar()->setValue(180);
  txtMain->setFocus();
  const auto expectView = [&](int caretColumn) {
    QCOMPARE(txtMain->textCursor().blockNumber(), 200);
    QCOMPARE(txtMain->textCursor().positionInBlock(), caretColumn);
    QCOMPARE(txtMain->horizontalScrollBar()->value(), 40);
    QCOMPARE(txtMain->verticalScrollBar()->value(), 180);
  };
  // Confirms the starting point first, so that a scroll value the box had clipped is not mistaken
  // for an effect of the pass.
  expectView(column);

  QTest::mouseClick(compress ? Command1 : Command2, Qt::LeftButton);
  QCOMPARE(txtMain->blockCount(), 300);
  expectView(columnAfter);
  QTest::keyClick(txtMain, Qt::Key_Z, Qt::ControlModifier);
  // Makes sure the Undo really rewrote the text; otherwise the caret check after it would say
  // nothing about Undo.
  QCOMPARE(txtMain->document()->findBlockByNumber(0).text(), compress ? line : compressedLine);
  expectView(columnUndone);
}

void Form1Test::caretAfterAPass_data() {
  QTest::addColumn<bool>("compress");
  QTest::addColumn<QString>("before");  // "|" marks the caret
  QTest::addColumn<QString>("after");
  // Ends with the blank that belongs to the phrase, so "right after the phrase" is the spot
  // directly before "go?".
  const QString phrase = QStringLiteral("@Do you want to ");
  QTest::newRow("compress, before the phrase")
      << true << "ab|" + phrase + "go?" << QStringLiteral("ab|[15 1E]go?");
  QTest::newRow("compress, inside the phrase")
      << true << "ab@Do yo|u want to go?" << QStringLiteral("ab[15 1E]|go?");
  QTest::newRow("compress, right after the phrase")
      << true << "ab" + phrase + "|go?" << QStringLiteral("ab[15 1E]|go?");
  QTest::newRow("compress, at the line's end")
      << true << "ab" + phrase + "go?|" << QStringLiteral("ab[15 1E]go?|");
  QTest::newRow("compress, line 2, before a code made")
      << true << "x\r\nM|AN" << QStringLiteral("x\r\n[17 D2]|");
  // The group "[1C 02]" is in the text already and Compress leaves it as it is, but a caret inside
  // still moves to its end, because typing there would break the code apart.
  QTest::newRow("compress, inside a group it leaves")
      << true << "MAN[1C 0|2]MAN" << QStringLiteral("[17 D2][1C 02]|[17 D2]");
  QTest::newRow("compress, between two phrases")
      << true << "MAN|MAN" << QStringLiteral("[17 D2]|[17 D2]");
  QTest::newRow("decompress, before the code")
      << false << QStringLiteral("ab|[15 1E]go?") << "ab|" + phrase + "go?";
  QTest::newRow("decompress, inside the code")
      << false << QStringLiteral("ab[15| 1E]go?") << "ab" + phrase + "|go?";
  QTest::newRow("decompress, right after the code")
      << false << QStringLiteral("ab[15 1E]|go?") << "ab" + phrase + "|go?";
  QTest::newRow("decompress, two codes, between them")
      << false << QStringLiteral("[17 D2]|[17 D2]") << QStringLiteral("man|man");
}

// The caret goes to its place in the text as rewritten, never inside a
// bracketed group: what is typed next goes there.
void Form1Test::caretAfterAPass() {
  QFETCH(bool, compress);
  QFETCH(QString, before);
  QFETCH(QString, after);
  // The marker's index is also the caret's index once the marker is taken out, since only what
  // follows it moves up.
  const qsizetype at = before.indexOf(QLatin1Char('|'));
  form->SetText(U16(QString(before).remove(at, 1)));
  QTextCursor caret = txtMain->textCursor();
  // The document holds a line break as one character.
  caret.setPosition(static_cast<int>(at - before.left(at).count(QStringLiteral("\r\n"))));
  txtMain->setTextCursor(caret);
  txtMain->setFocus();

  QTest::mouseClick(compress ? Command1 : Command2, Qt::LeftButton);
  // Types the marker at the caret, so the resulting text shows the caret's place in the same
  // notation as the row and shows that typing really goes there.
  QTest::keyClick(txtMain, Qt::Key_Bar, Qt::NoModifier);
  QCOMPARE(QString::fromStdU16String(form->Text()), after);
}

void Form1Test::droppedFile_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("text");
  // These bytes are valid UTF-8 and are read as such. As Windows-1252 the two bytes of the
  // accented letter would come out as two characters.
  QTest::newRow("UTF-8") << QByteArray("MAN\ncaf\xC3\xA9 \xE2\x82\xAC")
                         << QStringLiteral("MAN\r\ncaf\u00E9 \u20AC");
  // The mark is not text: it must not appear in the box, nor be counted by the caption.
  QTest::newRow("UTF-8 with a byte order mark")
      << QByteArray("\xEF\xBB\xBFMAN\r\nx") << QStringLiteral("MAN\r\nx");
  // Byte 0xE9 followed by CR cannot be UTF-8, so the whole file is read as Windows-1252: 0x80 is
  // the euro sign, and 0x9D, which has no character there, is kept as U+009D.
  QTest::newRow("Windows-1252") << QByteArray("caf\xE9\r\x80\x9D")
                                << QStringLiteral("caf\u00E9\r\n\u20AC\u009D");
  // The file is decoded first and filtered afterwards, so each foreign character gives one "?" and
  // not one for each of its bytes.
  QTest::newRow("UTF-8 outside Windows-1252")
      << QByteArray("\xC4\x81x\xF0\x9F\x98\x80\n") << QStringLiteral("?x?\r\n");
  QTest::newRow("mixed line breaks")
      << QByteArray("a\rb\nc\r\nd") << QStringLiteral("a\r\nb\r\nc\r\nd");
  QTest::newRow("empty") << QByteArray() << QString();
}

// One file's text goes in where it is dropped as one edit, which one Undo
// takes back; the caption counts it.
void Form1Test::droppedFile() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, text);
  QTemporaryDir folder;
  QFile file(folder.filePath(QStringLiteral("drop_me.txt")));
  QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
  // Closing writes out what is still buffered, so the box finds the complete file when it reads
  // it.
  file.close();
  form->SetText(u"<>");
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(file.fileName())});

  // The point is eight pixels to the right of the caret, which puts the text between "<" and ">".
  // Text inserted at the caret itself, or at the end, would not give the expected result.
  QVERIFY(Drop(txtMain, mime, txtMain->cursorRect(txtMain->textCursor()).center() + QPoint(8, 0)));
  const QString expected = QLatin1Char('<') + text + QLatin1Char('>');
  QCOMPARE(QString::fromStdU16String(form->Text()), expected);
  QCOMPARE(form->windowTitle(), Caption(expected.size()));
  QCOMPARE(TakeMessage(form.get()), QString());

  if (text.isEmpty()) return;  // nothing went in, and there is nothing to undo
  txtMain->setFocus();
  QTest::keyClick(txtMain, Qt::Key_Z, Qt::ControlModifier);
  // The text set by the program is still there: one Undo takes back the file and nothing else.
  QCOMPARE(form->Text(), u"<>");
}

void Form1Test::refusedDrop_data() {
  QTest::addColumn<QList<QByteArray>>("files");  // their bytes; a null one is a folder
  QTest::addColumn<qint64>("sparseSize");        // the first file's size, as a hole, when set
  QTest::addColumn<QString>("why");
  // The length is given because QByteArray would otherwise stop at the NUL and keep only the first
  // "MAN".
  QTest::newRow("NUL characters") << QList<QByteArray>{QByteArray("MAN\0MAN", 7)} << qint64(0)
                                  << QStringLiteral("NUL");
  QTest::newRow("UTF-16") << QList<QByteArray>{QByteArray("\xFF\xFEM\0A\0N\0", 8)} << qint64(0)
                          << QStringLiteral("UTF-16");
  // Nothing marks the encoding here, so the reason given is the NUL that follows each letter.
  QTest::newRow("UTF-16 without a byte order mark")
      << QList<QByteArray>{QByteArray("M\0A\0N\0", 6)} << qint64(0) << QStringLiteral("NUL");
  // The literal is split after \x7F because a hex escape takes in every hex digit that follows,
  // and the "E" would become part of it.
  QTest::newRow("binary") << QList<QByteArray>{QByteArray("\x7F"
                                                          "ELF\x02\x01\x01\x03")}
                          << qint64(0) << QStringLiteral("control characters");
  QTest::newRow("two files") << QList<QByteArray>{QByteArray("MAN"), QByteArray("MAN")} << qint64(0)
                             << QStringLiteral("2 files");
  // A null QByteArray asks for a folder. It differs from an empty one, which would make an empty
  // file, so isNull() and not isEmpty() has to tell them apart.
  QTest::newRow("a folder") << QList<QByteArray>{QByteArray()} << qint64(0)
                            << QStringLiteral("folder");
  // 1,073,741,824 bytes; starting from a qint64 keeps the whole product in 64 bits.
  QTest::newRow("larger than the box holds")
      << QList<QByteArray>{QByteArray("MAN")} << qint64(1) * 1024 * 1024 * 1024
      << QStringLiteral("too large");
}

// The text stays as it was, not a step more in its history, and a message
// says why.
void Form1Test::refusedDrop() {
  QFETCH(QList<QByteArray>, files);
  QFETCH(qint64, sparseSize);
  QFETCH(QString, why);
  QTemporaryDir folder;
  QList<QUrl> urls;
  for (qsizetype k = 0; k < files.size(); ++k) {
    const QString name = folder.filePath(QStringLiteral("drop_%1.txt").arg(k));
    if (files[k].isNull()) {
      QVERIFY(QDir().mkdir(name));
    } else {
      QFile file(name);
      QVERIFY(file.open(QIODevice::WriteOnly) && file.write(files[k]) == files[k].size());
      // Setting the size extends the file without writing its content, so on file systems with
      // sparse files a gigabyte costs hardly any time or space. Only the first file is extended.
      if (k == 0 && sparseSize > 0) QVERIFY(file.resize(sparseSize));
    }
    urls += QUrl::fromLocalFile(name);
  }
  form->SetText(u"kept");
  txtMain->setFocus();
  QTest::keyClick(txtMain, Qt::Key_End, Qt::ControlModifier);
  // Typing an "x" makes a known latest step. The Undo at the end must take back just this one: if
  // the refused drop had left a step of its own, the text would still be "keptx".
  QTest::keyClick(txtMain, 'x');
  QMimeData mime;
  mime.setUrls(urls);

  // The result is not used, as the rows differ only in the reason; what counts is that the text
  // stays and a message comes.
  Drop(txtMain, mime);
  QCOMPARE(form->Text(), u"keptx");
  const QString said = TakeMessage(form.get());
  QVERIFY2(said.contains(why), qPrintable(said));
  QTest::keyClick(txtMain, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(form->Text(), u"kept");
}

// Text dropped from another program still goes in as text, filtered.
void Form1Test::droppedText() {
  form->SetText(u"ab");
  QMimeData mime;
  mime.setText(QStringLiteral("MAN\u0101"));
  // Dropped at the default point (5, 5), near the top left corner, so the text goes in before
  // "ab".
  QVERIFY(Drop(txtMain, mime));
  QCOMPARE(form->Text(), u"MAN?ab");
  QCOMPARE(TakeMessage(form.get()), QString());
}

void Form1Test::undoFromAFocusedButton_data() {
  QTest::addColumn<QString>("focus");
  QTest::addColumn<int>("redoKey");
  QTest::addColumn<bool>("redoShift");
  QTest::newRow("Compress, Ctrl+Shift+Z") << QStringLiteral("Command1") << int(Qt::Key_Z) << true;
  QTest::newRow("Decompress, Ctrl+Shift+Z") << QStringLiteral("Command2") << int(Qt::Key_Z) << true;
  QTest::newRow("Decompress, Ctrl+Y") << QStringLiteral("Command2") << int(Qt::Key_Y) << false;
}

// Undo and Redo act on the box wherever the focus is, a pass included, and
// the focus stays.
void Form1Test::undoFromAFocusedButton() {
  QFETCH(QString, focus);
  QFETCH(int, redoKey);
  QFETCH(bool, redoShift);
  txtMain->setFocus();
  QTest::keyClicks(txtMain, QStringLiteral("MAN"));
  QTest::mouseClick(Command1, Qt::LeftButton);
  auto* button = form->findChild<QWidget*>(focus);
  // The click on Compress left the focus in the box, so it is moved to the button explicitly
  // before any key is sent.
  button->setFocus();
  const Qt::KeyboardModifiers redo =
      redoShift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier;

  // The first Undo takes back the pass, the second the three typed letters as one step; two Redos
  // bring both back and the caption counts the seven characters of "[17 D2]".
  QTest::keyClick(button, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(form->Text(), u"MAN");
  QTest::keyClick(button, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(form->Text(), u"");
  QTest::keyClick(button, Qt::Key(redoKey), redo);
  QTest::keyClick(button, Qt::Key(redoKey), redo);
  QCOMPARE(form->Text(), u"[17 D2]");
  QCOMPARE(form->windowTitle(), Caption(7));
  QCOMPARE(QApplication::focusWidget(), button);
}

// Passes over a text too large for the budget to keep whole: the history
// keeps the latest states as packed text, within the budget, and Undo
// brings them back in order as far as they go, Redo forth again.
void Form1Test::historyWithinItsBudget() {
  auto* box = qobject_cast<TextBox*>(txtMain);
  QVERIFY(box);
  // Letters that pack no better than text does, a phrase in every line.
  QString text;
  // A fixed start value and unsigned arithmetic, which wraps around by definition, give the same
  // letters on each run. The higher bits are used because the low bits of such a generator repeat
  // quickly.
  std::uint32_t seed = 1;
  for (int line = 0; line < 400; ++line) {
    for (int k = 0; k < 12; ++k) {
      seed = seed * 1103515245u + 12345u;
      text += QChar(u'a' + (seed >> 16) % 26);
    }
    // A line has 12 letters, a blank, 19 characters and CR LF, 34 in all, so 400 lines make 13,600
    // characters: at one byte each already more than the budget.
    text += QStringLiteral(" @Do you want to go?\r\n");
  }
  constexpr std::size_t kBudget = 12000;
  box->SetHistoryBudget(kBudget);
  form->SetText(U16(text));
  // The list holds the text as set and then one entry for each pass, so after ten passes it has
  // eleven and states.last() is the current text.
  QStringList states{QString::fromStdU16String(form->Text())};
  for (int pass = 0; pass < 10; ++pass) {
    QTest::mouseClick(pass % 2 == 0 ? Command1 : Command2, Qt::LeftButton);
    states += QString::fromStdU16String(form->Text());
    // Checked after every pass and not only at the end, as the budget must hold at each moment and
    // not just once old states have been dropped.
    const TextBox::Kept kept = box->KeptHistory();
    QVERIFY2(kept.bytes <= kBudget, qPrintable(QString::number(kept.bytes)));
  }
  QVERIFY(states[1] != states[0]);
  const TextBox::Kept kept = box->KeptHistory();
  QCOMPARE(kept.documents, std::size_t{0});  // at 8 bytes a character none fits
  // At least two states must have been kept, or packing would gain nothing, and fewer than ten, or
  // nothing was dropped and the budget was never put to the test.
  QVERIFY2(kept.states >= 2 && kept.states < 10, qPrintable(QString::number(kept.states)));

  txtMain->setFocus();
  for (std::size_t undo = 1; undo <= kept.states; ++undo) {
    QVERIFY(box->CanUndo());
    QTest::keyClick(txtMain, Qt::Key_Z, Qt::ControlModifier);
    // Counts back from the current text at index 10: the first Undo must show states[9], the
    // second states[8]. A gap in the kept states would show as a wrong text here.
    QCOMPARE(QString::fromStdU16String(form->Text()), states[states.size() - 1 - qsizetype(undo)]);
  }
  // Once the kept states are used up Undo must report itself as finished, instead of offering a
  // step that was dropped.
  QVERIFY(!box->CanUndo());
  for (std::size_t redo = 0; redo < kept.states; ++redo)
    QTest::keyClick(txtMain, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(QString::fromStdU16String(form->Text()), states.last());
  QVERIFY(!box->CanRedo());

  // A pass that changes nothing, the text laid aside while it runs: the
  // text comes back as it was, the history as it was.
  QTest::mouseClick(Command2, Qt::LeftButton);
  QCOMPARE(QString::fromStdU16String(form->Text()), states.last());
  QCOMPARE(box->KeptHistory().states, kept.states);
  // A pass without effect must leave no step, so one Undo goes straight to the state before the
  // tenth pass.
  QTest::keyClick(txtMain, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(QString::fromStdU16String(form->Text()), states[states.size() - 2]);
}

// Sharp at every scale: the window holds each size drawn, 16 x 16 first.
void Form1Test::iconInEverySize() {
  const QList<QSize> sizes = form->windowIcon().availableSizes();
  // The order is compared as well as the sizes. The extra parentheses keep the commas of the list
  // from splitting the macro's arguments.
  QCOMPARE(sizes, (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
}

// The focus frame that Tab shows on Compress is there from the start.
void Form1Test::focusFrameShowsFromTheStart() {
  const QImage atStart = Command1->grab().toImage();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  const QImage withoutFocus = Command1->grab().toImage();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  QCOMPARE(QApplication::focusWidget(), Command1);

  QCOMPARE(atStart, Command1->grab().toImage());
  // Guards the comparison above: with a style that draws no focus frame all the pictures would be
  // equal and prove nothing.
  QVERIFY(atStart != withoutFocus);
}

// Qt's plain text export turns U+00A0 into an ordinary blank, so the box has to copy in its own
// way to keep it. On the clipboard a break is a bare LF, not the CR LF of Text.
void Form1Test::copyKeepsNoBreakSpaces() {
  form->SetText(u"a\u00A0b\r\n\u00A0c");
  txtMain->setFocus();
  QTest::keySequence(txtMain, QKeySequence::SelectAll);
  QTest::keySequence(txtMain, QKeySequence::Copy);
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("a\u00A0b\n\u00A0c"));

  // And back in, unchanged.
  QTest::keySequence(txtMain, QKeySequence::Paste);
  QCOMPARE(form->Text(), u"a\u00A0b\r\n\u00A0c");
}

// The pointer is the busy cursor while the box is rewritten, and only then.
void Form1Test::busyCursorDuringAPass() {
  form->SetText(u"@Do you want to go?");
  QList<Qt::CursorShape> duringRewrite;
  // textChanged is emitted while the box is being rewritten, the one moment when a test can look
  // at the cursor from inside a pass.
  connect(txtMain, &QPlainTextEdit::textChanged, this, [&duringRewrite] {
    const QCursor* cursor = QApplication::overrideCursor();
    // Without an override the arrow is noted, so a change made outside the busy time makes the
    // count of wait cursors fall short.
    duringRewrite += cursor ? cursor->shape() : Qt::ArrowCursor;
  });

  QTest::mouseClick(Command1, Qt::LeftButton);
  // With no signal at all the next comparison would be 0 against 0 and would pass without having
  // seen a rewrite.
  QVERIFY(!duringRewrite.isEmpty());
  QCOMPARE(duringRewrite.count(Qt::WaitCursor), duringRewrite.size());
  // The override must be taken off again after the pass, as Qt keeps overrides on a stack and one
  // left behind would show for good.
  QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// Closing with text in the box asks nothing and ends the program's loop.
void Form1Test::closingEndsTheEventLoop() {
  form->SetText(u"unsaved");
  // Queued so that the window closes once the loop below is running; quitting before exec() has
  // started would have no effect on it.
  QTimer::singleShot(0, form.get(), [this] { form->close(); });
  // If closing does not end the loop, this does after five seconds with code 1, so the test fails
  // instead of hanging.
  QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });

  QCOMPARE(QApplication::exec(), 0);
  QVERIFY(!form->isVisible());
}

namespace {

// Writes `bytes` to a file called `name` in `directory`; its path.
QString WriteFile(const QTemporaryDir& directory, const QString& name, const QByteArray& bytes) {
  // An empty path means that the file could not be opened or written in full, which callers check
  // before using it. The file lives only as long as the directory object, which removes its
  // content when destroyed.
  const QString path = directory.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
  return path;
}

}  // namespace

// The window's passes run the rows of the table it was given, not the
// built-in ones ("@Do you want to " would be [15 1E]), letter case ignored
// as always, and its Decompress gives the table's phrases back.
void Form1Test::passesRunALoadedTable() {
  QTemporaryDir directory;
  QVERIFY(directory.isValid());
  const QString path =
      WriteFile(directory, QStringLiteral("own.tbl"), "# two rows\n1601=Morvane\r\n1602=you\n");
  QVERIFY(!path.isEmpty());
  std::vector<std::string> problems;
  std::optional<morvane::Table> table = morvane::window::ReadTableFile(path, problems);
  // The message is built even when the check passes, so the list is tested for being empty before
  // its first entry is used.
  QVERIFY2(table.has_value(), problems.empty() ? "" : problems.front().c_str());
  QVERIFY(problems.empty());

  // A second window beside the one from init, with widgets of its own; the members txtMain,
  // Command1 and Command2 still belong to the other.
  Form1 own(*table);
  auto* box = own.findChild<QPlainTextEdit*>(QStringLiteral("txtMain"));
  auto* compress = own.findChild<QPushButton*>(QStringLiteral("Command1"));
  auto* decompress = own.findChild<QPushButton*>(QStringLiteral("Command2"));
  QVERIFY(box && compress && decompress);
  own.show();
  QVERIFY(QTest::qWaitForWindowActive(&own));
  box->setFocus();
  QTest::keyClicks(box, QStringLiteral("@Do you want to see MORVANE?"));
  QTest::mouseClick(compress, Qt::LeftButton);
  // "you" and "MORVANE" are replaced by the table's own codes, while "@Do " and " want to " stay:
  // the built-in rows would have matched the phrase around "you".
  QCOMPARE(own.Text(), u"@Do [16 02] want to see [16 01]?");
  QTest::mouseClick(decompress, Qt::LeftButton);
  // "MORVANE" comes back as "Morvane", the spelling of the table's row, since a code carries no
  // letter case.
  QCOMPARE(own.Text(), u"@Do you want to see Morvane?");
}

void Form1Test::tableFileProblems_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QStringList>("problems");  // each a part of its line, after "PATH:"
  QTest::newRow("every problem, at its line")
      << QByteArray("1601=abc\n# note\n1601=abd\n1602=ab\n")
      << QStringList{QStringLiteral("3: the code [16 01] is given twice"),
                     QStringLiteral("4: the phrase \"ab\" is shorter than 3")};
  QTest::newRow("no rows") << QByteArray("# nothing\n")
                           << QStringList{QStringLiteral("1: the table holds no rows")};
  // Only the line number is fixed here; the wording that follows it is left open.
  QTest::newRow("not UTF-8") << QByteArray("1601=abc\n1602=a\xff\n")
                             << QStringList{QStringLiteral("2: ")};
}

// A table the passes cannot take is refused with every reason, each at
// its line, as morvane-cli tells them.
void Form1Test::tableFileProblems() {
  QFETCH(QByteArray, bytes);
  QFETCH(QStringList, problems);
  QTemporaryDir directory;
  QVERIFY(directory.isValid());
  const QString path = WriteFile(directory, QStringLiteral("bad.tbl"), bytes);
  QVERIFY(!path.isEmpty());
  std::vector<std::string> told;
  QVERIFY(!morvane::window::ReadTableFile(path, told).has_value());
  // The counts must match as well, so a problem reported beyond the expected ones fails the test;
  // it also keeps the index below within the list.
  QCOMPARE(told.size(), static_cast<std::size_t>(problems.size()));
  for (qsizetype k = 0; k < problems.size(); ++k) {
    const QString line = QString::fromStdString(told[static_cast<std::size_t>(k)]);
    // Each problem starts with the path, then the line and the reason, as in "PATH:3: the code
    // ...". Only this beginning is compared, so more words may follow.
    QVERIFY2(line.startsWith(path + QLatin1Char(':') + problems[k]), qPrintable(line));
  }
  std::vector<std::string> missing;
  // No file of this name was written. Such a problem belongs to no line, so the path is followed
  // directly by a colon and a blank.
  QVERIFY(!morvane::window::ReadTableFile(directory.filePath(QStringLiteral("none.tbl")), missing)
               .has_value());
  QCOMPARE(missing.size(), std::size_t{1});
  QVERIFY(QString::fromStdString(missing.front())
              .startsWith(directory.filePath(QStringLiteral("none.tbl")) + QStringLiteral(": ")));
}

// Supplies main(), which creates the QApplication the widgets need and runs the slots of the
// class. The include after it brings in the code moc generates for Q_OBJECT, needed here because
// the class is declared in a source file and not in a header.
QTEST_MAIN(Form1Test)
#include "form1_test.moc"

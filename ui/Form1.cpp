#include "Form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <QRect>
#include <QShortcut>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextDocument>

#include <utility>

#include "BusyCursor.h"
#include "CommandButton.h"
#include "TextBox.h"
#include "coding/passes.h"

namespace {

// The layout is given in twips; Qt's device-independent pixels are 1/96 inch,
// so 15 twips make one and Qt scales them on denser screens.
constexpr int kTwipsPerPixel = 15;

QRect Twips(int left, int top, int width, int height) {
  return QRect(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
               height / kTwipsPerPixel);
}

QFont ButtonFont() {
  // Qt fonts carry no character set; Western is Qt's Latin writing system,
  // which any font standing in for this family covers.  The styles are set
  // even where they match the default so that none is inherited from the
  // window's font.
  QFont font(QStringLiteral("Comic Sans MS"), 12, QFont::Bold);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  return font;
}

// Ctrl+Enter on either Enter key, with `modifiers` besides Ctrl.
void ClickOnCtrlEnter(QWidget* window, QPushButton* button, Qt::KeyboardModifiers modifiers) {
  for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* shortcut = new QShortcut(QKeySequence(modifiers | Qt::ControlModifier | enter), window);
    QObject::connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
  }
}

// Undo and Redo reach the box from anywhere in the window; in the box its
// own keys take them first.
void UndoAndRedoFromAnywhere(QWidget* window, TextBox* box) {
  auto* undo = new QShortcut(window);
  undo->setKeys(QKeySequence::Undo);
  QObject::connect(undo, &QShortcut::activated, box, &TextBox::Undo);
  QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
  const QKeySequence ctrlY(Qt::ControlModifier | Qt::Key_Y);
  if (!redoKeys.contains(ctrlY)) redoKeys += ctrlY;
  auto* redo = new QShortcut(window);
  redo->setKeys(redoKeys);
  QObject::connect(redo, &QShortcut::activated, box, &TextBox::Redo);
}

// The window's icon in every size drawn, 16 x 16 first: the size the
// window's own drawing has, which a window system that takes one size
// takes.
QIcon WindowIcon() {
  QIcon icon(QStringLiteral(":/icon/morvane.png"));
  for (const int size : {32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icon/morvane-%1.png").arg(size), QSize(size, size));
  return icon;
}

}  // namespace

Form1::Form1(QWidget* parent) : Form1(morvane::Table::BuiltIn(), parent) {}

Form1::Form1(morvane::Table table, QWidget* parent) : QWidget(parent), table_(std::move(table)) {
  // Created bottom to top: the buttons lie over the box's lowest pixel row
  // and Compress over Decompress's leftmost column.
  txtMain = new TextBox(this);
  Command2 = new CommandButton(QStringLiteral("Decompress"), this);
  Command1 = new CommandButton(QStringLiteral("Compress"), this);
  txtMain->setObjectName(QStringLiteral("txtMain"));
  Command2->setObjectName(QStringLiteral("Command2"));
  Command1->setObjectName(QStringLiteral("Command1"));

  // The layout table in twips: left, top, width, height.
  resize(Twips(0, 0, 5400, 4200).size());
  txtMain->setGeometry(Twips(0, 0, 5415, 3735));
  Command1->setGeometry(Twips(0, 3720, 2655, 495));
  Command2->setGeometry(Twips(2640, 3720, 2775, 495));

  txtMain->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtMain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtMain->setTabChangesFocus(true);
  Command1->setFont(ButtonFont());
  Command2->setFont(ButtonFont());
  ClickOnCtrlEnter(this, Command1, Qt::NoModifier);
  ClickOnCtrlEnter(this, Command2, Qt::ShiftModifier);
  UndoAndRedoFromAnywhere(this, txtMain);

  setTabOrder(Command1, Command2);
  setTabOrder(Command2, txtMain);
  Command1->setFocus();

  setWindowTitle(QStringLiteral("Morvane"));
  setWindowIcon(WindowIcon());

  // The box filters every change before textChanged runs the caption
  // refresh, so the caption counts the Text that the passes will see.
  connect(txtMain, &QPlainTextEdit::textChanged, this, &Form1::txtMain_Change);
  connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
  connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
  connect(txtMain, &TextBox::FileRefused, this, &Form1::txtMain_FileRefused);

  Form_Load();
}

// Line by line, so that the text is never held twice over.
std::u16string Form1::Text() const {
  const QTextDocument* document = txtMain->document();
  std::u16string text;
  text.reserve(
      static_cast<std::size_t>(document->characterCount() - 1 + document->blockCount() - 1));
  for (QTextBlock line = document->begin(); line.isValid(); line = line.next()) {
    if (line != document->begin()) text += u"\r\n";
    const QString units = line.text();
    text.append(reinterpret_cast<const char16_t*>(units.constData()),
                static_cast<std::size_t>(units.size()));
  }
  return text;
}

void Form1::SetText(std::u16string_view text) {
  txtMain->Rewrite(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}

void Form1::showEvent(QShowEvent* event) {
  // The focused button shows its focus frame from the start, not only once
  // Tab has been pressed; showing the window clears the flag that says so.
  setAttribute(Qt::WA_KeyboardFocusChange);
  QWidget::showEvent(event);
}

void Form1::closeEvent(QCloseEvent* event) {
  event->accept();
  Form_Unload();
}

void Form1::Form_Load() {
  objSearch = std::make_unique<morvane::InString>();
  // The passes' threads, started now, are there when the first click comes.
  morvane::StartThreads(morvane::EngineSettings{});
}

void Form1::Form_Unload() {
  QCoreApplication::quit();
}

void Form1::Command1_Click() {
  RunPass(morvane::Pass::Compress);
}

void Form1::Command2_Click() {
  RunPass(morvane::Pass::Decompress);
}

// A pass that leaves the Text as it was writes nothing, so that the box's
// history gains no step that changes nothing.
// While the pass runs, the box lays its document aside without its layout;
// the Text and then the result are let go of as soon as they are copied,
// so that a large text is held as few times at once as it can be.
void Form1::RunPass(morvane::Pass pass) {
  const BusyCursor busy;
  std::u16string text = Text();
  txtMain->LayAside();
  std::u16string result =
      morvane::RunPass(pass, table_, morvane::EngineSettings{}, *objSearch, text).text;
  const bool changed = result != text;
  std::u16string().swap(text);
  if (changed) {
    const QString rewritten =
        QString::fromUtf16(result.data(), static_cast<qsizetype>(result.size()));
    std::u16string().swap(result);
    txtMain->Rewrite(rewritten);
  } else {
    txtMain->BringBack();
  }
  txtMain_Change();
}

// The text stays as it was; the message says why, without holding up the
// drop that brought the file.
void Form1::txtMain_FileRefused(const QString& reason) {
  auto* message = new QMessageBox(QMessageBox::Warning, QStringLiteral("Morvane"), reason,
                                  QMessageBox::Ok, this);
  message->setAttribute(Qt::WA_DeleteOnClose);
  message->open();
}

void Form1::txtMain_Change() {
  // The Text's length, without building the Text on every keystroke: the
  // document holds each line break as one separator and ends with one
  // more, and the Text writes a line break as two units.  Nothing above
  // U+FFFF stays in the box, so every character is one unit.
  const QTextDocument* document = txtMain->document();
  const int length = document->characterCount() - 1 + document->blockCount() - 1;
  setWindowTitle(QStringLiteral("Morvane: %1 bytes").arg(length));
}

#include "Form1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QIcon>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "coding/passes.h"
#include "text/windows1252.h"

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

bool OutsideWindows1252(QChar unit) {
  return unit != QChar::ParagraphSeparator && !morvane::text::IsWindows1252(unit.unicode());
}

}  // namespace

Form1::Form1(QWidget* parent) : QWidget(parent) {
  // Created bottom to top: the buttons lie over the box's lowest pixel row
  // and Compress over Decompress's leftmost column.
  txtMain = new QPlainTextEdit(this);
  Command2 = new QPushButton(QStringLiteral("Decompress"), this);
  Command1 = new QPushButton(QStringLiteral("Compress"), this);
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
  // Neither button is the default: Enter belongs to the box.
  Command1->setAutoDefault(false);
  Command2->setAutoDefault(false);

  setTabOrder(Command1, Command2);
  setTabOrder(Command2, txtMain);
  Command1->setFocus();

  setWindowTitle(QStringLiteral("Morvane"));
  setWindowIcon(QIcon(QStringLiteral(":/icon/morvane.png")));

  // The filter sees every change before textChanged runs the caption
  // refresh, so the caption counts the Text that the passes will see.
  connect(txtMain->document(), &QTextDocument::contentsChange, this,
          [this](int position, int, int charsAdded) { KeepWindows1252(position, charsAdded); });
  connect(txtMain, &QPlainTextEdit::textChanged, this, &Form1::txtMain_Change);
  connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
  connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);

  Form_Load();
}

std::u16string Form1::Text() const {
  const QTextDocument* document = txtMain->document();
  const QString raw = document->toRawText();
  std::u16string text;
  text.reserve(static_cast<std::size_t>(raw.size() + document->blockCount() - 1));
  for (const QChar unit : raw) {
    if (unit == QChar::ParagraphSeparator)
      text += u"\r\n";
    else
      text += unit.unicode();
  }
  return text;
}

void Form1::SetText(std::u16string_view text) {
  txtMain->setPlainText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}

void Form1::closeEvent(QCloseEvent* event) {
  event->accept();
  Form_Unload();
}

void Form1::Form_Load() {
  objSearch = std::make_unique<morvane::InString>();
}

void Form1::Form_Unload() {
  QCoreApplication::quit();
}

void Form1::Command1_Click() {
  SetText(morvane::cmp(*objSearch, Text()));
  txtMain_Change();
}

void Form1::Command2_Click() {
  SetText(morvane::decmp(*objSearch, Text()));
  txtMain_Change();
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

// A Windows-1252 text box shows "?" for a character it has no byte for; this
// box does the same with whatever arrives, typed, pasted, dropped or set by
// the program.  A line separator (Shift+Enter) becomes a line break.
void Form1::KeepWindows1252(int position, int charsAdded) {
  QTextDocument* document = txtMain->document();
  // The range reported can include the document's closing separator.
  const int end = std::min(position + charsAdded, document->characterCount() - 1);
  if (end <= position) return;
  QTextCursor added(document);
  added.setPosition(position);
  added.setPosition(end, QTextCursor::KeepAnchor);
  const QString units = added.selectedText();
  if (std::none_of(units.cbegin(), units.cend(), OutsideWindows1252)) return;

  // The whole range is written again in one edit, however many characters
  // in it are replaced.  It is joined to the edit that brought them in, so
  // that one undo takes both back instead of restoring what is replaced.
  QString kept;
  kept.reserve(units.size());
  for (qsizetype i = 0; i < units.size(); ++i) {
    if (units[i] == QChar::LineSeparator) {
      kept += QChar::LineFeed;
    } else if (!OutsideWindows1252(units[i])) {
      kept += units[i];
    } else {
      kept += QLatin1Char('?');
      if (units[i].isHighSurrogate() && i + 1 < units.size() && units[i + 1].isLowSurrogate()) ++i;
    }
  }
  added.joinPreviousEditBlock();
  added.insertText(kept);
  added.endEditBlock();
}

#include "TextBox.h"

#include <QAbstractUndoItem>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <memory>

#include "text/windows1252.h"

namespace {

bool OutsideWindows1252(QChar unit) {
  // ASCII first: it is nearly every character of a script.
  return unit.unicode() >= 0x80 && unit != QChar::ParagraphSeparator &&
         !morvane::text::IsWindows1252(unit.unicode());
}

bool AllWindows1252(const QString& units) {
  return std::none_of(units.cbegin(), units.cend(), OutsideWindows1252);
}

// A Windows-1252 text box shows "?" for a character it has no byte for;
// this box does the same with whatever arrives.  A line separator
// (Shift+Enter) becomes a line break.
QString Windows1252Only(const QString& units) {
  if (AllWindows1252(units)) return units;
  QString kept(units.size(), Qt::Uninitialized);
  QChar* out = kept.data();
  for (qsizetype i = 0; i < units.size(); ++i) {
    if (units[i] == QChar::LineSeparator) {
      *out++ = QChar::LineFeed;
    } else if (!OutsideWindows1252(units[i])) {
      *out++ = units[i];
    } else {
      *out++ = QLatin1Char('?');
      if (units[i].isHighSurrogate() && i + 1 < units.size() && units[i + 1].isLowSurrogate()) ++i;
    }
  }
  kept.truncate(out - kept.constData());
  return kept;
}

bool IsRedo(const QKeyEvent* event) {
  // Ctrl+Y as well, wherever the platform's Redo is Ctrl+Shift+Z alone.
  return event->matches(QKeySequence::Redo) ||
         (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier);
}

}  // namespace

// Closes each rewrite in the document's history, so that the box knows when
// Undo or Redo has replayed one.
class TextBox::RewriteMark : public QAbstractUndoItem {
 public:
  explicit RewriteMark(TextBox* box) : box(box) {}
  void undo() override { box->rewriteReplayed = true; }
  void redo() override { box->rewriteReplayed = true; }

 private:
  TextBox* box;
};

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent) {
  connect(document(), &QTextDocument::contentsChange, this,
          [this](int position, int, int charsAdded) { KeepWindows1252(position, charsAdded); });
}

void TextBox::Rewrite(const QString& text) {
  const View view = CurrentView();
  QTextCursor all(document());
  all.select(QTextCursor::Document);
  InsertFiltered(all, text, new RewriteMark(this));
  Show(view);
}

void TextBox::Undo() {
  Replay(&QPlainTextEdit::undo);
}

void TextBox::Redo() {
  Replay(&QPlainTextEdit::redo);
}

// Qt puts the caret where an undone or redone edit began; for a rewrite,
// which begins at the top, the view stays instead.
void TextBox::Replay(void (QPlainTextEdit::*step)()) {
  const View view = CurrentView();
  rewriteReplayed = false;
  (this->*step)();
  if (rewriteReplayed) Show(view);
}

TextBox::View TextBox::CurrentView() const {
  const QTextCursor caret = textCursor();
  return {caret.blockNumber(), caret.positionInBlock(), horizontalScrollBar()->value(),
          verticalScrollBar()->value()};
}

void TextBox::Show(const View& view) {
  const QTextBlock line = document()->findBlockByNumber(std::min(view.line, blockCount() - 1));
  QTextCursor caret(line);
  caret.setPosition(line.position() + std::min(view.column, line.length() - 1));
  setTextCursor(caret);
  horizontalScrollBar()->setValue(view.horizontal);
  verticalScrollBar()->setValue(view.vertical);
}

void TextBox::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Undo)) {
    Undo();
  } else if (IsRedo(event)) {
    Redo();
  } else {
    QPlainTextEdit::keyPressEvent(event);
    return;
  }
  event->accept();
}

void TextBox::contextMenuEvent(QContextMenuEvent* event) {
  const std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
  for (QAction* action : menu->actions()) {
    void (TextBox::*step)() = nullptr;
    if (action->objectName() == QLatin1String("edit-undo")) step = &TextBox::Undo;
    if (action->objectName() == QLatin1String("edit-redo")) step = &TextBox::Redo;
    if (!step) continue;
    disconnect(action, &QAction::triggered, nullptr, nullptr);
    connect(action, &QAction::triggered, this, step);
  }
  menu->exec(event->globalPos());
}

// Qt's own copy turns every no-break space into a blank.
QMimeData* TextBox::createMimeDataFromSelection() const {
  QString text = textCursor().selectedText();
  text.replace(QChar::ParagraphSeparator, QChar::LineFeed);
  auto* data = new QMimeData;
  data->setText(text);
  return data;
}

// Pasted and dropped text goes in filtered, as plain text, in one insert
// that is a step of its own in the box's history.
void TextBox::insertFromMimeData(const QMimeData* source) {
  if (!source->hasText()) return;
  QTextCursor caret = textCursor();
  InsertFiltered(caret, source->text());
  setTextCursor(caret);
  ensureCursorVisible();
}

// One step in the box's history, closed by `mark` when given.  The
// document reports the change when the step ends, so the filter stays off
// until then.
void TextBox::InsertFiltered(QTextCursor& cursor, const QString& text, QAbstractUndoItem* mark) {
  const QString kept = Windows1252Only(text);
  insertingFiltered = true;
  cursor.beginEditBlock();
  cursor.insertText(kept);
  if (mark) document()->appendUndoItem(mark);
  cursor.endEditBlock();
  insertingFiltered = false;
}

// Every other change (typing, an input method, a program's write) is
// filtered once it is in.
void TextBox::KeepWindows1252(int position, int charsAdded) {
  if (insertingFiltered) return;
  QTextDocument* document = this->document();
  // The range reported can include the document's closing separator.
  const int end = std::min(position + charsAdded, document->characterCount() - 1);
  if (end <= position) return;
  QTextCursor added(document);
  added.setPosition(position);
  added.setPosition(end, QTextCursor::KeepAnchor);
  const QString units = added.selectedText();
  if (AllWindows1252(units)) return;

  // The whole range is written again in one edit, however many characters
  // in it are replaced.  It is joined to the edit that brought them in, so
  // that one undo takes both back instead of restoring what is replaced.
  added.joinPreviousEditBlock();
  added.insertText(Windows1252Only(units));
  added.endEditBlock();
}

#include "TextBox.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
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

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent) {
  // The first page is the box's own document, taken over so that showing
  // another does not delete it.
  document()->setParent(this);
  Keep(document());
}

// The pages are deleted with the box, once it shows none of them; nothing
// hears of the change, the window being half gone.
TextBox::~TextBox() {
  blockSignals(true);
  setDocument(nullptr);
}

// The new page is shown while it is empty and filled once shown: showing a
// document lays out each of its lines anew, a tenth as long again as the
// filling.  Qt keeps no history of a setPlainText.
void TextBox::Rewrite(const QString& text) {
  const View view = CurrentView();
  // The rewrite is a new edit: what Redo could have done is gone, and
  // typing once the rewrite is undone starts a step of its own rather than
  // joining the last step typed before it.
  DropLaterPages();
  document()->clearUndoRedoStacks(QTextDocument::RedoStack);
  document()->setModified(false);

  auto* page = new QTextDocument(this);
  page->setDefaultFont(document()->defaultFont());
  page->setDocumentLayout(new QPlainTextDocumentLayout(page));
  Keep(page);
  shown = pages.size() - 1;
  setDocument(page);
  insertingFiltered = true;
  page->setPlainText(Windows1252Only(text));
  insertingFiltered = false;
  Show(view);
}

void TextBox::Undo() {
  if (document()->isUndoAvailable()) {
    Replay(&QPlainTextEdit::undo);
  } else if (shown > 0) {
    Turn(shown - 1);
  }
}

void TextBox::Redo() {
  if (document()->isRedoAvailable()) {
    Replay(&QPlainTextEdit::redo);
  } else if (shown + 1 < pages.size()) {
    Turn(shown + 1);
  }
}

bool TextBox::CanUndo() const {
  return document()->isUndoAvailable() || shown > 0;
}

bool TextBox::CanRedo() const {
  return document()->isRedoAvailable() || shown + 1 < pages.size();
}

void TextBox::Replay(void (QPlainTextEdit::*step)()) {
  replaying = true;
  (this->*step)();
  replaying = false;
}

void TextBox::Keep(QTextDocument* page) {
  pages.push_back(page);
  connect(page, &QTextDocument::contentsChange, this,
          [this](int position, int, int charsAdded) { Changed(position, charsAdded); });
}

// Shows another page of the history where the user looks now.
void TextBox::Turn(std::size_t page) {
  const View view = CurrentView();
  shown = page;
  setDocument(pages[page]);
  Show(view);
}

void TextBox::DropLaterPages() {
  for (std::size_t later = shown + 1; later < pages.size(); ++later) delete pages[later];
  pages.resize(shown + 1);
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
    action->setEnabled(step == &TextBox::Undo ? CanUndo() : CanRedo());
    disconnect(action, &QAction::triggered, nullptr, nullptr);
    connect(action, &QAction::triggered, this, step);
  }
  menu->exec(event->globalPos());
}

// Qt's own copy turns every no-break space into a blank.
QMimeData* TextBox::createMimeDataFromSelection() const {
  QString text = textCursor().selectedText();
  text.replace(QChar::ParagraphSeparator, QChar::LineFeed);
  auto* mime = new QMimeData;
  mime->setText(text);
  return mime;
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

// One step in the box's history.  The document reports the change when
// the step ends, so the filter stays off until then.
void TextBox::InsertFiltered(QTextCursor& cursor, const QString& text) {
  const QString kept = Windows1252Only(text);
  insertingFiltered = true;
  cursor.beginEditBlock();
  cursor.insertText(kept);
  cursor.endEditBlock();
  insertingFiltered = false;
}

// An edit of the shown document that Undo or Redo did not replay is a new
// step: the rewrites that Redo could have done are gone.
void TextBox::Changed(int position, int charsAdded) {
  if (!replaying) DropLaterPages();
  KeepWindows1252(position, charsAdded);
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

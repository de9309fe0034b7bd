#include "TextBox.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <limits>
#include <memory>
#include <string_view>

#include "BusyCursor.h"
#include "caret_place.h"
#include "cli/script_text/unknown_encoding.h"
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

// The bytes a document laid out takes for each character, its text, its
// lines and their layouts together, as measured (bench/ui).
constexpr std::size_t kDocumentBytesPerCharacter = 8;

// An insert of this many characters or more, or over a selection of as
// many, is made as a rewrite.
constexpr qsizetype kLargeEdit = 1 << 20;

// The most bytes a dropped file may have: every byte may become a
// character, every line break two units of the Text, and the box counts
// both in an int.
constexpr qint64 kMostDroppedBytes = std::numeric_limits<int>::max() / 2;

QString FromWindows1252(const QByteArray& bytes) {
  QString text(bytes.size(), Qt::Uninitialized);
  QChar* out = text.data();
  for (const char byte : bytes)
    *out++ = QChar(morvane::text::Windows1252ToUnit(static_cast<unsigned char>(byte)));
  return text;
}

// The files a drop brings, if it brings only local files.
QStringList DroppedFiles(const QMimeData* source) {
  if (!source || !source->hasUrls()) return {};
  QStringList files;
  for (const QUrl& url : source->urls()) {
    if (!url.isLocalFile()) return {};
    files += url.toLocalFile();
  }
  return files;
}

}  // namespace

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent) {
  // The first page is the box's own document, taken over so that showing
  // another does not delete it.
  document()->setParent(this);
  Follow(document());
  Keep(document());
}

// The pages are deleted with the box, once it shows none of them; nothing
// hears of the change, the window being half gone.
TextBox::~TextBox() {
  blockSignals(true);
  setDocument(nullptr);
}

// The new page is shown while it is empty and filled once shown: a
// document shown once filled is laid out anew, a tenth as long again as
// the filling, and keeps twice the memory.
void TextBox::Rewrite(const QString& text, std::optional<int> caret) {
  const View view = asideView ? *asideView : CurrentView();
  asideView.reset();
  // The rewrite is a new edit: what Redo could have done is gone, and
  // typing once the rewrite is undone starts a step of its own rather than
  // joining the last step typed before it.
  DropLaterPages();
  if (QTextDocument* before = pages[shown].document) {
    before->clearUndoRedoStacks(QTextDocument::RedoStack);
    before->setModified(false);
  }

  // The history is brought within its budget while the new page is still
  // empty, so that the page it replaces is let go of before it is filled.
  QTextDocument* page = NewDocument();
  Keep(page);
  shown = pages.size() - 1;
  setDocument(page);
  KeepWithinBudget(true);
  Fill(page, text);
  Show(view);
  if (caret) {
    QTextCursor at(page);
    at.setPosition(std::min(*caret, page->characterCount() - 1));
    setTextCursor(at);
  }
}

// In one edit that the document keeps no history of.
void TextBox::Fill(QTextDocument* page, const QString& text) {
  insertingFiltered = true;
  loading = true;
  page->setPlainText(Windows1252Only(text));
  loading = false;
  insertingFiltered = false;
}

// A document too large for the history's budget is kept as its text once
// a pass replaces it, so it is that already while the pass runs, and the
// layout and the text it held are let go of.  A smaller one stays shown.
void TextBox::LayAside() {
  if (asideView || DocumentBytes(pages[shown]) <= historyBudget) return;
  asideView = CurrentView();
  if (!blank) {
    blank = new QTextDocument(this);
    blank->setDocumentLayout(new QPlainTextDocumentLayout(blank));
  }
  blank->setDefaultFont(document()->defaultFont());
  setDocument(blank);
  ToText(pages[shown]);
}

// The text laid aside, laid out again.  A pass that changed nothing has
// then cost the edits made since the last rewrite their own steps: Undo
// takes them back all at once.
void TextBox::BringBack() {
  if (!asideView) return;
  const View view = *asideView;
  asideView.reset();
  Load(pages[shown]);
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

TextBox::Kept TextBox::KeptHistory() const {
  Kept kept;
  for (std::size_t k = 0; k < pages.size(); ++k) {
    if (k == shown) continue;
    ++kept.states;
    if (pages[k].document) ++kept.documents;
    kept.bytes += pages[k].document ? DocumentBytes(pages[k])
                                    : static_cast<std::size_t>(pages[k].text.size());
  }
  return kept;
}

void TextBox::Replay(void (QPlainTextEdit::*step)()) {
  replaying = true;
  (this->*step)();
  replaying = false;
}

QTextDocument* TextBox::NewDocument() {
  auto* page = new QTextDocument(this);
  page->setDefaultFont(document()->defaultFont());
  page->setDocumentLayout(new QPlainTextDocumentLayout(page));
  Follow(page);
  return page;
}

void TextBox::Follow(QTextDocument* document) {
  connect(document, &QTextDocument::contentsChange, this,
          [this](int position, int charsRemoved, int charsAdded) {
            if (loading) return;
            pages[shown].edited += static_cast<std::size_t>(charsRemoved + charsAdded);
            Changed(position, charsAdded);
          });
}

void TextBox::Keep(QTextDocument* document) {
  pages.push_back({document, {}, 0});
}

// Shows another page of the history where the user looks now; a page kept
// as its text is laid out again, in a document of its own.
void TextBox::Turn(std::size_t page) {
  const View view = CurrentView();
  shown = page;
  Page& next = pages[page];
  if (next.document) {
    setDocument(next.document);
    KeepWithinBudget(false);
  } else {
    Load(next);
  }
  Show(view);
}

// Shows a page kept as its text in a document of its own; the history is
// brought within its budget before the document is filled.
void TextBox::Load(Page& page) {
  const QByteArray text = qUncompress(page.text);
  QTextDocument* laidOut = NewDocument();
  page = {laidOut, {}, 0};
  setDocument(laidOut);
  KeepWithinBudget(false);
  Fill(laidOut, FromWindows1252(text));
}

void TextBox::DropLaterPages() {
  for (std::size_t later = shown + 1; later < pages.size(); ++later) delete pages[later].document;
  pages.resize(shown + 1);
}

std::size_t TextBox::DocumentBytes(const Page& page) {
  return kDocumentBytesPerCharacter * static_cast<std::size_t>(page.document->characterCount()) +
         sizeof(QChar) * page.edited;
}

// Line by line, so that the text is never held whole in UTF-16 beside its
// bytes.
void TextBox::ToText(Page& page) {
  QByteArray text;
  text.reserve(page.document->characterCount());
  for (QTextBlock line = page.document->begin(); line.isValid(); line = line.next()) {
    if (line != page.document->begin()) text += '\n';
    for (const QChar unit : line.text()) {
      // The box holds Windows-1252 characters only.
      const auto byte = morvane::text::UnitToWindows1252(unit.unicode());
      text += byte ? static_cast<char>(*byte) : '?';
    }
  }
  delete page.document;
  // Dialogue text packs to about a third at zlib's fastest level, which
  // takes a tenth of what laying the text out again does.
  page = {nullptr, qCompress(text, 1), 0};
}

// Nearest the shown page first, back and forth: a document while it fits
// the budget, else its text while that fits, else the history ends there.
// The page before the shown one is kept as its text whatever its size.
// Undo and Redo (`mayEnd` false) make no state, so they end none: they only
// turn documents that no longer fit into their text.
void TextBox::KeepWithinBudget(bool mayEnd) {
  std::size_t used = 0;
  std::size_t first = 0, last = pages.size();  // the pages that stay
  const auto keep = [&](std::size_t k, bool always) {
    Page& page = pages[k];
    if (page.document) {
      if (used + DocumentBytes(page) <= historyBudget) {
        used += DocumentBytes(page);
        return true;
      }
      ToText(page);
    }
    const auto bytes = static_cast<std::size_t>(page.text.size());
    if (used + bytes > historyBudget && !always && mayEnd) return false;
    used += bytes;
    return true;
  };
  for (std::size_t distance = 1; shown >= first + distance || shown + distance < last; ++distance) {
    if (shown >= first + distance && !keep(shown - distance, distance == 1))
      first = shown - distance + 1;
    if (shown + distance < last && !keep(shown + distance, false)) last = shown + distance;
  }
  for (std::size_t k = last; k < pages.size(); ++k) delete pages[k].document;
  pages.resize(last);
  for (std::size_t k = 0; k < first; ++k) delete pages[k].document;
  pages.erase(pages.begin(), pages.begin() + static_cast<std::ptrdiff_t>(first));
  shown -= first;
}

TextBox::View TextBox::CurrentView() const {
  const QTextCursor caret = textCursor();
  return {caret.blockNumber(), caret.block().text(), caret.positionInBlock(),
          horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

// The caret goes to the same place in its line as the line now reads.
void TextBox::Show(const View& view) {
  const QTextBlock line = document()->findBlockByNumber(std::min(view.line, blockCount() - 1));
  const QString now = line.text();
  const std::size_t column = morvane::window::CaretColumnAfter(
      {reinterpret_cast<const char16_t*>(view.lineText.utf16()),
       static_cast<std::size_t>(view.lineText.size())},
      {reinterpret_cast<const char16_t*>(now.utf16()), static_cast<std::size_t>(now.size())},
      static_cast<std::size_t>(view.column));
  QTextCursor caret(line);
  caret.setPosition(line.position() + static_cast<int>(column));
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
// that is a step of its own in the box's history; so does the text of a
// file dropped.
void TextBox::insertFromMimeData(const QMimeData* source) {
  const QStringList files = droppingFiles ? DroppedFiles(source) : QStringList();
  if (files.isEmpty() && !source->hasText()) return;
  QTextCursor caret = textCursor();
  if (files.size() > 1) {
    emit FileRefused(tr("Drop one file at a time: %1 files were dropped.").arg(files.size()));
    return;
  }
  if (files.size() == 1)
    InsertDroppedFile(caret, files.front());
  else
    InsertFiltered(caret, source->text());
  setTextCursor(caret);
  ensureCursorVisible();
}

bool TextBox::canInsertFromMimeData(const QMimeData* source) const {
  return !DroppedFiles(source).isEmpty() || QPlainTextEdit::canInsertFromMimeData(source);
}

void TextBox::dropEvent(QDropEvent* event) {
  // A file dropped from elsewhere is read, never moved.
  if (!DroppedFiles(event->mimeData()).isEmpty()) event->setDropAction(Qt::CopyAction);
  droppingFiles = true;
  QPlainTextEdit::dropEvent(event);
  droppingFiles = false;
}

// The file's text, read as morvane-cli reads a script whose encoding it
// tells from the bytes, goes in as a paste would.
void TextBox::InsertDroppedFile(QTextCursor& cursor, const QString& path) {
  const QFileInfo file(path);
  const QString name = file.fileName();
  if (file.isDir()) {
    emit FileRefused(tr("\"%1\" is a folder; drop a script file.").arg(name));
    return;
  }
  if (file.size() > kMostDroppedBytes) {
    emit FileRefused(tr("\"%1\" is too large for the window (%2 bytes; at most %3).")
                         .arg(name)
                         .arg(file.size())
                         .arg(kMostDroppedBytes));
    return;
  }
  const BusyCursor busy;
  QFile input(path);
  if (!input.open(QIODevice::ReadOnly)) {
    emit FileRefused(tr("\"%1\" cannot be read: %2.").arg(name, input.errorString()));
    return;
  }
  const QByteArray bytes = input.readAll();
  if (input.error() != QFileDevice::NoError) {
    emit FileRefused(tr("\"%1\" cannot be read: %2.").arg(name, input.errorString()));
    return;
  }
  try {
    const morvane::cli::FileText read = morvane::cli::ReadTextOfUnknownEncoding(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    const std::u16string_view text = read.text;
    InsertFiltered(cursor, QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
  } catch (const morvane::cli::NotText& refusal) {
    emit FileRefused(
        tr("\"%1\" is not a text file: %2.").arg(name, QString::fromUtf8(refusal.what())));
  } catch (const std::bad_alloc&) {
    emit FileRefused(tr("\"%1\" is too large for the memory left.").arg(name));
  }
}

// One step in the box's history.  The document reports the change when
// the step ends, so the filter stays off until then.
//
// A large insert, or one over a large selection, is a rewrite of the whole
// text instead: the document would keep what it replaces for its own Undo,
// beyond the history's budget, where a rewrite leaves it to the history.
void TextBox::InsertFiltered(QTextCursor& cursor, const QString& text) {
  const QString kept = Windows1252Only(text);
  if (kept.size() + cursor.selectionEnd() - cursor.selectionStart() >= kLargeEdit) {
    const int start = cursor.selectionStart();
    QString whole = document()->toRawText();
    whole.replace(start, cursor.selectionEnd() - start, kept);
    const int caret = static_cast<int>(start + kept.size() - kept.count(QStringLiteral("\r\n")));
    Rewrite(whole, caret);
    cursor = textCursor();
    return;
  }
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

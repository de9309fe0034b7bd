// TextBox: the window's text box.  It holds Windows-1252 characters only,
// copies and drags its text out as it holds it, and takes a rewrite of its
// whole text as one edit that its own Undo takes back.
//
// A rewrite does not edit the text in place: it shows a new document and
// keeps the one it replaces, as it stands, for Undo.  Qt takes a third as
// long to remove a line as to insert one, and Undo would remove and insert
// every line again, so this spares a rewrite the removal and makes its Undo
// and Redo a swap.  The box's history is the chain of these documents, each
// with the edits made while it was shown.
//
// A document laid out takes about eight bytes a character, so the history
// holds no more than a budget of bytes beside the document shown: nearest
// the shown one first, a document is kept whole while it fits, else as its
// text alone (a byte a character, packed with zlib, laid out again when it
// is brought back, its own edits gone), and past the budget the history ends (only a
// new state ends it: Undo and Redo keep what there is).  The
// text before the last rewrite is always kept, so that it can be undone.
#pragma once

#include <QByteArray>
#include <QPlainTextEdit>

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

class TextBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TextBox(QWidget* parent = nullptr);

  ~TextBox() override;

  // Replaces the whole text in one edit of the box's history.  The caret
  // keeps its line and goes to its place in the line as rewritten (never
  // inside a bracketed group), or to `caret` when given; both scroll
  // positions stay where the new text allows, and the same holds when the
  // edit is undone or redone.
  void Rewrite(const QString& text, std::optional<int> caret = std::nullopt);

  // While a pass runs over the text, a shown document too large for the
  // history's budget is laid aside as its text (see below); Rewrite then
  // replaces it, or BringBack shows it again, laid out anew.
  void LayAside();
  void BringBack();

  // The box's Undo and Redo, as its keys and its context menu run them:
  // the shown document's own steps first, then the rewrite that made it.
  void Undo();
  void Redo();
  bool CanUndo() const;
  bool CanRedo() const;

  // What the history holds beside the document shown: its states, how
  // many of them are whole documents, and their bytes as the budget counts
  // them.
  struct Kept {
    std::size_t states = 0;
    std::size_t documents = 0;
    std::size_t bytes = 0;
  };
  Kept KeptHistory() const;
  static constexpr std::size_t kDefaultHistoryBytes = std::size_t{24} << 20;
  void SetHistoryBudget(std::size_t bytes) { historyBudget = bytes; }

 signals:
  // A dropped file that the box would not take, and why.
  void FileRefused(const QString& reason);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  QMimeData* createMimeDataFromSelection() const override;
  void insertFromMimeData(const QMimeData* source) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Where the user looks: the caret's line, its text and the caret's
  // column in it, the scroll bars.
  struct View {
    int line;
    QString lineText;
    int column;
    int horizontal;
    int vertical;
  };

  // A state of the history: a document, or its text alone.
  struct Page {
    QTextDocument* document = nullptr;
    // When `document` is null: the text in Windows-1252, a line break as
    // LF, packed by qCompress.
    QByteArray text;
    // The characters edits added and removed, which the document keeps
    // for its own Undo.
    std::size_t edited = 0;
  };

  View CurrentView() const;
  void Show(const View& view);
  QTextDocument* NewDocument();
  void Follow(QTextDocument* document);
  void Keep(QTextDocument* document);
  void Turn(std::size_t page);
  void DropLaterPages();
  void KeepWithinBudget(bool mayEnd);
  static std::size_t DocumentBytes(const Page& page);
  static void ToText(Page& page);
  void InsertDroppedFile(QTextCursor& cursor, const QString& path);
  void Fill(QTextDocument* page, const QString& text);
  void Load(Page& page);
  void Replay(void (QPlainTextEdit::*step)());
  void InsertFiltered(QTextCursor& cursor, const QString& text);
  void Changed(int position, int charsAdded);
  void KeepWindows1252(int position, int charsAdded);

  // The documents of the box's history, oldest first, the box owning them
  // all: those before the shown one as a rewrite left them, those after it
  // as Undo left them.
  std::vector<Page> pages;
  std::size_t historyBudget = kDefaultHistoryBytes;
  // The index in `pages` of the document shown.
  std::size_t shown = 0;
  // Set while Undo or Redo replays a step of the shown document.
  bool replaying = false;
  // Set while the box inserts text that it has filtered already.
  bool insertingFiltered = false;
  // Set while a document is filled with a state of the history.
  bool loading = false;
  // The view when the shown document was laid aside, and the empty
  // document shown meanwhile.
  std::optional<View> asideView;
  QTextDocument* blank = nullptr;
  // Set while files dropped on the box are taken in.
  bool droppingFiles = false;
};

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
#pragma once

#include <QPlainTextEdit>

#include <vector>

class TextBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TextBox(QWidget* parent = nullptr);

  ~TextBox() override;

  // Replaces the whole text in one edit of the box's history.  The caret's
  // line and column and both scroll positions stay where the new text
  // allows, and stay so when the edit is undone or redone.
  void Rewrite(const QString& text);

  // The box's Undo and Redo, as its keys and its context menu run them:
  // the shown document's own steps first, then the rewrite that made it.
  void Undo();
  void Redo();
  bool CanUndo() const;
  bool CanRedo() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  QMimeData* createMimeDataFromSelection() const override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  // Where the user looks: the caret's line and column, the scroll bars.
  struct View {
    int line;
    int column;
    int horizontal;
    int vertical;
  };

  View CurrentView() const;
  void Show(const View& view);
  void Keep(QTextDocument* page);
  void Turn(std::size_t page);
  void DropLaterPages();
  void Replay(void (QPlainTextEdit::*step)());
  void InsertFiltered(QTextCursor& cursor, const QString& text);
  void Changed(int position, int charsAdded);
  void KeepWindows1252(int position, int charsAdded);

  // The documents of the box's history, oldest first, the box owning them
  // all: those before the shown one as a rewrite left them, those after it
  // as Undo left them.
  std::vector<QTextDocument*> pages;
  // The index in `pages` of the document shown.
  std::size_t shown = 0;
  // Set while Undo or Redo replays a step of the shown document.
  bool replaying = false;
  // Set while the box inserts text that it has filtered already.
  bool insertingFiltered = false;
};

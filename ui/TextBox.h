// TextBox: the window's text box.  It holds Windows-1252 characters only,
// copies and drags its text out as it holds it, and takes a rewrite of its
// whole text as one edit that its own Undo takes back.
#pragma once

#include <QPlainTextEdit>

class QAbstractUndoItem;

class TextBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TextBox(QWidget* parent = nullptr);

  // Replaces the whole text in one edit of the box's history.  The caret's
  // line and column and both scroll positions stay where the new text
  // allows, and stay so when the edit is undone or redone.
  void Rewrite(const QString& text);

  // The box's Undo and Redo, as its keys and its context menu run them.
  void Undo();
  void Redo();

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
  class RewriteMark;

  View CurrentView() const;
  void Show(const View& view);
  void Replay(void (QPlainTextEdit::*step)());
  void InsertFiltered(QTextCursor& cursor, const QString& text, QAbstractUndoItem* mark = nullptr);
  void KeepWindows1252(int position, int charsAdded);

  // Set by a RewriteMark that Undo or Redo replays.
  bool rewriteReplayed = false;
  // Set while the box inserts text that it has filtered already.
  bool insertingFiltered = false;
};

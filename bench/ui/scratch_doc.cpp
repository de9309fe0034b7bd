/*
 * Times how long Qt takes to fill, attach, scroll, read back and delete a large QTextDocument,
 * printing one line in milliseconds for each step. One text is generated up front and loaded by
 * several routes. A single shared timer measures them: a lap reports the time since the last
 * restart and starts the next. The number of command-line arguments picks which set of
 * measurements runs.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>
#include "support/dialogue_text.h"
#include "coding/passes.h"

static QElapsedTimer t;
// The restart happens before the printing, so the cost of the output counts towards the next lap
// unless the timer is restarted again.
static void lap(const char* what) { std::printf("%-40s %6lld ms\n", what, (long long)t.restart()); std::fflush(stdout); }

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::u16string s = morvane::oracle::DialogueText(20 * 1000 * 1000, false);
  QString q = QString::fromUtf16(s.data(), (qsizetype)s.size());
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QString sep = q; sep.replace(QChar('\n'), QChar::ParagraphSeparator);
  QPlainTextEdit edit; edit.setLineWrapMode(QPlainTextEdit::NoWrap); edit.resize(360, 250); edit.show();
  app.processEvents();
  t.start();
  // Tested before the one-argument case, which would also hold here.
  if (argc > 2) { for (int i = 0; i < 4; ++i) { auto* d = new QTextDocument(&edit); d->setPlainText(q); d->setDocumentLayout(new QPlainTextDocumentLayout(d)); t.restart(); auto* old = edit.document(); edit.setDocument(d); lap("setDocument"); app.processEvents(); lap("processEvents"); if (old->parent() == &edit) delete old; } return 0; }
  if (argc > 1) { for (int i = 0; i < 5; ++i) { auto* d = new QTextDocument; t.restart(); d->setPlainText(q); lap("setPlainText"); delete d; } return 0; }
  for (int round = 0; round < 2; ++round) {
  { auto* d = new QTextDocument; t.restart(); d->setPlainText(q); lap("setPlainText no layout"); 
    d->setDocumentLayout(new QPlainTextDocumentLayout(d)); lap("setDocumentLayout after");
    delete d; lap("delete doc"); }
  { auto* d = new QTextDocument; d->setDocumentLayout(new QPlainTextDocumentLayout(d)); t.restart(); d->setPlainText(q); lap("setPlainText with plain layout"); delete d; t.restart(); }
  { auto* d = new QTextDocument; d->setUndoRedoEnabled(false); t.restart(); QTextCursor c(d); c.insertText(q); lap("cursor insert no layout no undo"); delete d; t.restart(); }
  { auto* d = new QTextDocument; t.restart(); QTextCursor c(d); c.insertText(q); lap("cursor insert no layout undo"); delete d; t.restart(); }
  { auto* d = new QTextDocument; t.restart(); QTextCursor c(d); c.insertText(sep); lap("cursor insert U+2029 no layout undo"); delete d; t.restart(); }
  { auto* d = new QTextDocument; d->setUndoRedoEnabled(false); t.restart(); QTextCursor c(d); c.beginEditBlock(); 
    // The `<=` gives the text after the last newline its turn even when it is empty. For "ab\ncd",
    // of size 5, `to` is 2 and a block follows "ab"; then `from` is 3, no newline is found, `to`
    // becomes 5, "cd" goes in without a block, and `from` = 6 ends the loop.
    qsizetype from = 0; while (from <= q.size()) { qsizetype to = q.indexOf('\n', from); if (to < 0) to = q.size(); c.insertText(QStringView(q).mid(from, to-from).toString()); if (to < q.size()) c.insertBlock(); from = to + 1; } c.endEditBlock();
    lap("per-line insertBlock no undo"); delete d; t.restart(); }
  { t.restart(); QString raw = edit.document()->toRawText(); lap("toRawText (empty)"); }
  { auto* d = new QTextDocument(&edit); d->setPlainText(q); d->setDocumentLayout(new QPlainTextDocumentLayout(d)); t.restart();
    edit.setDocument(d); lap("setDocument"); app.processEvents(); lap("processEvents after setDocument");
    // The scroll bar clamps the value to its range, so a document with fewer lines ends up at its
    // bottom.
    edit.verticalScrollBar()->setValue(125000); app.processEvents(); lap("scroll mid");
    QString raw = d->toRawText(); lap("toRawText 20MB"); 
    // Unlike the raw text, this one has its U+2029 separators turned back into newlines, an extra
    // pass over the copy.
    QString plain = d->toPlainText(); lap("toPlainText 20MB"); 
    auto* d2 = new QTextDocument(&edit); d2->setDocumentLayout(new QPlainTextDocumentLayout(d2)); edit.setDocument(d2); app.processEvents(); t.restart();
    edit.setDocument(d); lap("setDocument back (laid out)"); app.processEvents(); lap("processEvents");
    QTextCursor all(d); all.select(QTextCursor::Document); all.removeSelectedText(); lap("remove all in shown doc"); 
    t.restart(); delete d; lap("delete shown doc (after remove)"); edit.setDocument(nullptr); t.restart(); delete d2; }
  }
  return 0;
}

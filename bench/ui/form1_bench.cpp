// What a user waits for with a 20 MB script in the window: a paste into the
// empty box, a keystroke at its end, a Compress or a Decompress click with
// the box's rewrite, the Undo that takes a click back and the Redo that
// does it again, and the first keystroke once a click is undone.
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QtTest>
#include <memory>
#include <string>

#include "Form1.h"
#include "coding/passes.h"
#include "support/dialogue_text.h"

namespace {

constexpr std::size_t kScriptSize = 20 * 1000 * 1000;

QString Q(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

const std::u16string& Script() {
  static const std::u16string script = morvane::oracle::DialogueText(kScriptSize, false);
  return script;
}

const std::u16string& CompressedScript() {
  static const std::u16string compressed = [] {
    morvane::InString search;
    return morvane::cmp(search, Script());
  }();
  return compressed;
}

void AddPasses() {
  QTest::addColumn<bool>("compress");
  QTest::newRow("Compress") << true;
  QTest::newRow("Decompress") << false;
}

}  // namespace

class Form1Bench : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    form = std::make_unique<Form1>();
    txtMain = form->findChild<QPlainTextEdit*>(QStringLiteral("txtMain"));
    Command1 = form->findChild<QPushButton*>(QStringLiteral("Command1"));
    Command2 = form->findChild<QPushButton*>(QStringLiteral("Command2"));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  void cleanup() { form.reset(); }

  void paste_data() {
    QTest::addColumn<bool>("foreign");
    QTest::newRow("Windows-1252 only") << false;
    QTest::newRow("one foreign character a line") << true;
  }
  // The filter rewrites a paste that brings characters it replaces.
  void paste() {
    QFETCH(bool, foreign);
    QString text = Q(Script());
    if (foreign) text.replace(QLatin1Char('@'), QChar(0x0101));
    QApplication::clipboard()->setText(text);
    txtMain->setFocus();
    QBENCHMARK_ONCE {
      QTest::keySequence(txtMain, QKeySequence::Paste);
      QCoreApplication::processEvents();
    }
    QCOMPARE(form->Text().size(), Script().size());
  }

  void keystroke() {
    form->SetText(Script());
    txtMain->setFocus();
    txtMain->moveCursor(QTextCursor::End);
    QBENCHMARK {
      QTest::keyClick(txtMain, 'a');
    }
    QVERIFY(form->windowTitle().startsWith(QStringLiteral("Morvane: ")));
  }

  void click_data() { AddPasses(); }
  void click() {
    QFETCH(bool, compress);
    form->SetText(compress ? Script() : CompressedScript());
    QBENCHMARK_ONCE {
      QTest::mouseClick(compress ? Command1 : Command2, Qt::LeftButton);
      QCoreApplication::processEvents();
    }
    if (compress)
      QVERIFY(form->Text() == CompressedScript());
    else
      QVERIFY(form->Text().size() >= kScriptSize);
  }

  // Ctrl+Z in the box right after a click.
  void undoClick_data() { AddPasses(); }
  void undoClick() {
    QFETCH(bool, compress);
    const std::u16string& before = compress ? Script() : CompressedScript();
    form->SetText(before);
    QTest::mouseClick(compress ? Command1 : Command2, Qt::LeftButton);
    txtMain->setFocus();
    QBENCHMARK_ONCE {
      QTest::keyClick(txtMain, Qt::Key_Z, Qt::ControlModifier);
      QCoreApplication::processEvents();
    }
    QVERIFY(form->Text() == before);
  }

  // Ctrl+Shift+Z once the click is undone.
  void redoClick() {
    form->SetText(Script());
    QTest::mouseClick(Command1, Qt::LeftButton);
    txtMain->setFocus();
    QTest::keyClick(txtMain, Qt::Key_Z, Qt::ControlModifier);
    QBENCHMARK_ONCE {
      QTest::keyClick(txtMain, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
      QCoreApplication::processEvents();
    }
    QVERIFY(form->Text() == CompressedScript());
  }

  // The first key typed once a click is undone, which lets go of the
  // click's text.
  void keystrokeAfterUndoneClick() {
    form->SetText(Script());
    QTest::mouseClick(Command1, Qt::LeftButton);
    txtMain->setFocus();
    QTest::keyClick(txtMain, Qt::Key_Z, Qt::ControlModifier);
    QBENCHMARK_ONCE {
      QTest::keyClick(txtMain, 'a');
      QCoreApplication::processEvents();
    }
    QCOMPARE(form->Text().size(), Script().size() + 1);
  }

 private:
  std::unique_ptr<Form1> form;
  QPlainTextEdit* txtMain = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* Command2 = nullptr;
};

QTEST_MAIN(Form1Bench)
#include "form1_bench.moc"

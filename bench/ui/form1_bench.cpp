// What a user waits for with a 20 MB script in the window: a paste into the
// empty box, a keystroke at its end, a Compress or a Decompress click with
// the box's rewrite, the Undo that takes a click back and the Redo that
// does it again, and the first keystroke once a click is undone; and the
// memory the window holds over ten rounds of paste, Compress, Decompress,
// Undo and Redo.
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QtTest>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "Form1.h"
#include "TextBox.h"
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

// The process's resident memory now and at its peak, in bytes (Linux).
struct Resident {
  double now = 0, peak = 0;
};

Resident ResidentMemory() {
  Resident resident;
  std::ifstream status("/proc/self/status");
  std::string key;
  for (double kilobytes; status >> key;) {
    if (key == "VmRSS:" && status >> kilobytes) resident.now = kilobytes * 1024;
    if (key == "VmHWM:" && status >> kilobytes) resident.peak = kilobytes * 1024;
  }
  return resident;
}

// Starts the peak over from what is resident now.
void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Hands freed memory back, so that what is resident is what is held.
void GiveBackFreed() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

double Megabytes(double bytes) {
  return bytes / 1e6;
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

  // Ten rounds of what a user does with a script: the whole text replaced
  // by a paste, Compress, Decompress, Undo, Redo.  A document's footprint
  // is what the window holds more with the script pasted into the empty
  // box; the peak over the rounds, above the empty window, stays within
  // three of them.
  void memoryOverTenRounds() {
    const QString script = Q(Script());
    (void)CompressedScript();
    QApplication::clipboard()->setText(script);
    txtMain->setFocus();
    QCoreApplication::processEvents();
    GiveBackFreed();
    const double empty = ResidentMemory().now;
    ResetPeak();

    const auto paste = [&] {
      QTest::keySequence(txtMain, QKeySequence::SelectAll);
      QTest::keySequence(txtMain, QKeySequence::Paste);
      QCoreApplication::processEvents();
    };
    paste();
    GiveBackFreed();
    const double footprint = ResidentMemory().now - empty;
    std::printf("empty window %.0f MB; one %zu MB document's footprint %.0f MB\n", Megabytes(empty),
                kScriptSize / 1000000, Megabytes(footprint));

    // The peak is taken step by step, each step's started over from what is
    // resident when it starts, so that each step's own is seen.
    auto* box = qobject_cast<TextBox*>(txtMain);
    const char* const steps[] = {"paste", "Compress", "Decompress", "Undo", "Redo"};
    double peak[5] = {}, highest = 0;
    for (int round = 1; round <= 10; ++round) {
      for (int step = round == 1 ? 1 : 0; step < 5; ++step) {
        ResetPeak();
        if (step == 0) paste();
        if (step == 1) QTest::mouseClick(Command1, Qt::LeftButton);
        if (step == 2) QTest::mouseClick(Command2, Qt::LeftButton);
        if (step == 3) QTest::keyClick(txtMain, Qt::Key_Z, Qt::ControlModifier);
        if (step == 4) QTest::keyClick(txtMain, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::processEvents();
        peak[step] = std::max(peak[step], ResidentMemory().peak - empty);
        highest = std::max(highest, peak[step]);
      }
      const TextBox::Kept kept = box->KeptHistory();
      std::printf(
          "round %2d: resident %.0f MB above the empty window; history %zu states, %zu "
          "whole, %.0f MB\n",
          round, Megabytes(ResidentMemory().now - empty), kept.states, kept.documents,
          Megabytes(static_cast<double>(kept.bytes)));
    }
    for (int step = 0; step < 5; ++step)
      std::printf("peak in %-10s %.0f MB above the empty window (%.2f footprints)\n", steps[step],
                  Megabytes(peak[step]), peak[step] / footprint);
    QVERIFY(form->Text() == CompressedScript() || form->Text().size() >= kScriptSize);
    QVERIFY(highest <= 3 * footprint);
  }

 private:
  std::unique_ptr<Form1> form;
  QPlainTextEdit* txtMain = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* Command2 = nullptr;
};

QTEST_MAIN(Form1Bench)
#include "form1_bench.moc"

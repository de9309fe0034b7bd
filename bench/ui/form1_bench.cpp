// What a user waits for with a 2 MB script in the box: the caption after a
// keystroke, and a Compress or a Decompress click with the box's rewrite.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QtTest>
#include <memory>
#include <string>

#include "Form1.h"
#include "coding/dictionary.h"
#include "coding/passes.h"

namespace {

constexpr std::size_t kScriptSize = 2 * 1024 * 1024;

// Dialogue lines built of dictionary phrases and plain words, so that the
// compress pass finds work in every line.
std::u16string Script() {
  std::u16string script;
  std::size_t row = 0;
  while (script.size() < kScriptSize) {
    script += u'@';
    for (int phrase = 0; phrase < 5; ++phrase) {
      script += morvane::kDictionary[row].phrase;
      script += u"Morvane";
      row = (row + 97) % morvane::kRowCount;
    }
    script += u"?[1F 21 BE]\r\n";
  }
  return script;
}

}  // namespace

class Form1Bench : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    form = std::make_unique<Form1>();
    txtMain = form->findChild<QPlainTextEdit*>(QStringLiteral("txtMain"));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  void cleanup() { form.reset(); }

  void keystroke() {
    form->SetText(Script());
    txtMain->setFocus();
    txtMain->moveCursor(QTextCursor::End);
    QBENCHMARK {
      QTest::keyClick(txtMain, 'a');
    }
    QVERIFY(form->windowTitle().startsWith(QStringLiteral("Morvane: ")));
  }

  // The box's share of a click: reading the Text and writing it back.
  void rewrite() {
    form->SetText(Script());
    QBENCHMARK {
      form->SetText(form->Text());
    }
  }

  void compressClick() {
    const std::u16string script = Script();
    form->SetText(script);
    auto* Command1 = form->findChild<QPushButton*>(QStringLiteral("Command1"));
    QBENCHMARK_ONCE {
      QTest::mouseClick(Command1, Qt::LeftButton);
    }
    QVERIFY(form->Text() != script);
  }

  void decompressClick() {
    morvane::InString search;
    form->SetText(morvane::cmp(search, Script()));
    auto* Command2 = form->findChild<QPushButton*>(QStringLiteral("Command2"));
    QBENCHMARK_ONCE {
      QTest::mouseClick(Command2, Qt::LeftButton);
    }
    QVERIFY(form->Text().size() >= kScriptSize);
  }

 private:
  std::unique_ptr<Form1> form;
  QPlainTextEdit* txtMain = nullptr;
};

QTEST_MAIN(Form1Bench)
#include "form1_bench.moc"

// Form1: the program's one window, a text box over two buttons that run the
// compress and decompress passes on the box's whole text.
#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <string_view>

#include "coding/passes.h"

class QCloseEvent;
class QPlainTextEdit;
class QPushButton;

class Form1 : public QWidget {
  Q_OBJECT

 public:
  explicit Form1(QWidget* parent = nullptr);

  // The box's Text as the passes see it: UTF-16, every line break CR LF.
  std::u16string Text() const;
  // Replaces the box's content; CR LF, a lone CR and a lone LF each become
  // a line break.
  void SetText(std::u16string_view text);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void Command1_Click();
  void Command2_Click();
  void txtMain_Change();

 private:
  void Form_Load();
  void Form_Unload();
  void KeepWindows1252(int position, int charsAdded);

  QPlainTextEdit* txtMain;
  QPushButton* Command2;
  QPushButton* Command1;
  std::unique_ptr<morvane::InString> objSearch;
};

// Form1: the program's one window, a text box over two buttons that run the
// compress and decompress passes on the box's whole text.
#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <string_view>

#include "coding/passes.h"

class CommandButton;
class QCloseEvent;
class QShowEvent;
class TextBox;

class Form1 : public QWidget {
  Q_OBJECT

 public:
  explicit Form1(QWidget* parent = nullptr);
  // The window whose passes run the rows of `table` (morvane --table).
  explicit Form1(morvane::Table table, QWidget* parent = nullptr);

  // The box's Text as the passes see it: UTF-16, every line break CR LF.
  std::u16string Text() const;
  // Replaces the box's content in one edit that the box's Undo takes back;
  // CR LF, a lone CR and a lone LF each become a line break.
  void SetText(std::u16string_view text);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void Command1_Click();
  void Command2_Click();
  void txtMain_Change();
  void txtMain_FileRefused(const QString& reason);

 private:
  void Form_Load();
  void Form_Unload();
  void RunPass(morvane::Pass pass);

  TextBox* txtMain;
  CommandButton* Command2;
  CommandButton* Command1;
  std::unique_ptr<morvane::InString> objSearch;
  morvane::Table table_;
};

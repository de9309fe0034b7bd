// CommandButton: a push button that takes the keyboard focus from Tab only,
// so that a click leaves the caret where it was, and that Enter presses as
// well as Space.
#pragma once

#include <QPushButton>

class CommandButton : public QPushButton {
  Q_OBJECT

 public:
  CommandButton(const QString& caption, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

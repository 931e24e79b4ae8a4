#pragma once
// Passwords and PINs are masked while nobody asks to see them: the eye at the end of the box shows the text
// (a generated password has to be read off to be noted down) and hides it again.

#include <QAction>

class QLineEdit;

class TShowSecretAction : public QAction {
  Q_OBJECT

 public:
  // Masks the box and adds the toggle to its end; the box owns the action.
  explicit TShowSecretAction(QLineEdit* secretBox);

 private:
  void ShowSecret(bool shown);

  QLineEdit* secretBox;
};

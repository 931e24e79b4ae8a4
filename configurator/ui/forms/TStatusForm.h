#pragma once
// The busy window the contact thread shows during long operations: a line of text over an endless progress bar.

#include <QWidget>

class QLabel;
class QProgressBar;

class TStatusForm : public QWidget {
  Q_OBJECT

 public:
  explicit TStatusForm(QWidget* parent = nullptr);

  // Sets the text, shows the window modeless and centres it over `over`.
  void ShowAction(const QString& text, QWidget* over);
  void UpdateAction(const QString& text);
  void HideAction();

 private:
  void SetActionText(const QString& text);

  QLabel* lbAction = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
};

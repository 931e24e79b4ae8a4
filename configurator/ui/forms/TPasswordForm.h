#pragma once
// The prompt for the sensor password that guards every write to a sensor.

#include <QByteArray>
#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class TPasswordForm : public QDialog {
  Q_OBJECT

 public:
  explicit TPasswordForm(QWidget* parent = nullptr);

  // Centres the prompt over `over`, asks modally and gives the 8 password bytes in the sensor's code page
  // (Windows-1251) on OK; nothing when the user cancels.
  std::optional<QByteArray> AskPassword(QWidget* over);

 public slots:
  // Refuses OK while the text is not a password the sensor can take; the prompt then stays open with its text.
  void accept() override;

 private:
  void CentreOver(QWidget* over);
  void ShowError(const QString& text);

  QLabel* Label1 = nullptr;
  QLineEdit* edCurrentPass = nullptr;
  QPushButton* btPassOk = nullptr;
  QPushButton* btPassCancel = nullptr;
};

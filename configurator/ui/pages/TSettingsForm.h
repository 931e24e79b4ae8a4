#pragma once
// "Настройки": the flow meter and point-fixing parameters of an automatic taring, kept in the [TARE] section of
// the program's settings file.

#include "AppSettings.h"

#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;

class TSettingsForm : public QDialog {
  Q_OBJECT

 public:
  explicit TSettingsForm(QWidget* parent = nullptr);

  // The menu's "Настройки...": opens the dialog over `over` with the values stored at `settingsPath`. On "Ок" the
  // texts are stored as typed and the values now in use come back; "Отмена" or a failed write (reported in a box)
  // give nothing and leave the file as it was.
  static std::optional<TTareDialogValues> Edit(QWidget* over, const QString& settingsPath);

  void ShowValues(const TTareDialogValues& values);

  QLineEdit* edPulseInLitr;
  QLineEdit* edDiviation;
  QLineEdit* edTimeout;
  QPushButton* btOk;
  QPushButton* btCancel;
};

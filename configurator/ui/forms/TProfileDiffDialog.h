#pragma once
// "Загрузить профиль...": before a profile fills the configuration page, the settings in which it differs from
// the sensor's last read settings; the page is filled only when the user goes on.

#include <QDialog>
#include <QJsonObject>

class QLabel;
class QPushButton;
class TRidaPage;
class TSettingsDiffTable;

class TProfileDiffDialog : public QDialog {
  Q_OBJECT

 public:
  // `sensorSettings` empty: nothing was read from the sensor yet, so there is nothing to compare with.
  TProfileDiffDialog(const QString& path, const QJsonObject& sensorSettings, const QJsonObject& profileSettings,
                     QWidget* parent = nullptr);

 private:
  QLabel* lbProfileDiff;
  TSettingsDiffTable* sgProfileDiff;
  QPushButton* btFillPage;
  QPushButton* btCancelFill;
};

// Shows the dialog for the profile at `path` and fills `page` from it when the user goes on. False with the reason
// in `error` only when the file cannot be read; a cancel is no error.
bool LoadProfileAfterDiff(TRidaPage& page, const QString& path, const QJsonObject& sensorSettings, QWidget* parent,
                          QString* error = nullptr);

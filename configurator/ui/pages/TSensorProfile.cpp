#include "TSensorProfile.h"

#include "LineSpeedItems.h"
#include "SensorLimits.h"
#include "TIniFile.h"
#include "TRidaPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QStringList>

namespace {
const QString Common = QStringLiteral("Common");
const QString Settings = QStringLiteral("Settings");
const QString ProfileFormatVersion = QStringLiteral("1.0.0");

// The page's own state of a control, whatever the window around it shows.
bool Enabled(const TRidaPage& page, const QWidget* control) { return control->isEnabledTo(&page); }
bool Visible(const TRidaPage& page, const QWidget* control) { return control->isVisibleTo(&page); }

void WriteText(TIniFile& file, const QString& key, const QString& text) {
  if (!text.isEmpty()) file.SetValue(Settings, key, text);
}

void WriteItem(TIniFile& file, const QString& key, const QComboBox* list) {
  if (!list->currentText().isEmpty()) file.SetValue(Settings, key, QString::number(list->currentIndex()));
}

// An absent key, or one that is no whole number, reads -1.
int ReadInteger(const TIniFile& file, const QString& key) {
  bool ok = false;
  const int value = file.Value(Settings, key).trimmed().toInt(&ok);
  return ok ? value : -1;
}

void ReadText(const TIniFile& file, const QString& key, QLineEdit* edit) {
  const QString text = file.Value(Settings, key);
  if (!text.isEmpty()) edit->setText(text);
}

bool SelectItem(const TIniFile& file, const QString& key, QComboBox* list, int items) {
  const int index = ReadInteger(file, key);
  if (index < 0 || index >= items || index >= list->count()) return false;
  list->setCurrentIndex(index);
  return true;
}
}  // namespace

QString SensorProfileFileName(const QString& serialText) {
  QString kept;
  for (const QChar c : serialText)
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'-') kept += c;
  return QStringLiteral("PEMU-") + kept + QStringLiteral(".ini");
}

bool SaveSensorProfile(const TRidaPage& page, const QString& profileFolder, const QString& serialText,
                       const QString& firmwareText, QString* error) {
  QDir().mkpath(profileFolder);
  const QString path = QDir(profileFolder).filePath(SensorProfileFileName(serialText));
  const TRidaPage::TSettingsControls fields = page.SettingsControls();
  return UpdateIniFile(
      path,
      [&](TIniFile& file) {
        file.SetValue(Common, QStringLiteral("VersionFormat"), ProfileFormatVersion);
        file.SetValue(Common, QStringLiteral("VersionFW"), firmwareText);
        if (Enabled(page, fields.edIDSmart)) WriteText(file, QStringLiteral("IDSmart"), fields.edIDSmart->text());
        WriteText(file, QStringLiteral("FullTank"), fields.edFullTank->text());
        WriteText(file, QStringLiteral("EmptyTank"), fields.edEmptyTank->text());
        WriteText(file, QStringLiteral("AveragingTime"), fields.edTimeAveraging->text());
        WriteText(file, QStringLiteral("Address"), fields.edNetAddr->text());
        WriteText(file, QStringLiteral("BaudRate"), fields.cbBaudRateRS->currentText());
        if (Enabled(page, fields.cbAutoIssue)) WriteItem(file, QStringLiteral("AutoIssue"), fields.cbAutoIssue);
        if (Enabled(page, fields.edIntervalAutoIssue))
          WriteText(file, QStringLiteral("AutoIssueInterval"), fields.edIntervalAutoIssue->text());
        WriteItem(file, QStringLiteral("Protocol"), fields.cbProtocolVersion);
        WriteItem(file, QStringLiteral("FormatOut"), fields.cbFormatOut);
        if (Visible(page, fields.gbFreq)) {
          WriteItem(file, QStringLiteral("FreqTypeSignal"), fields.cbTypeSignal);
          if (Enabled(page, fields.edFreqOutFull))
            WriteText(file, QStringLiteral("FullTankFreq"), fields.edFreqOutFull->text());
          if (Enabled(page, fields.edFreqOutEmpty))
            WriteText(file, QStringLiteral("EmptyTankFreq"), fields.edFreqOutEmpty->text());
        }
        if (Visible(page, fields.gbAnalogOut)) {
          WriteText(file, QStringLiteral("FullTankAnalog"), fields.edFullTankAnalog->text());
          WriteText(file, QStringLiteral("EmptyTankAnalog"), fields.edEmptyTankAnalog->text());
        }
        if (Enabled(page, fields.cbActivateBT))
          file.SetValue(Settings, QStringLiteral("ActivateBT"),
                        fields.cbActivateBT->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
      },
      error);
}

bool LoadSensorProfile(TRidaPage& page, const QString& path, QString* error) {
  TIniFile file;
  if (!file.Load(path, error)) return false;
  const TRidaPage::TSettingsControls fields = page.SettingsControls();
  if (Enabled(page, fields.edIDSmart)) ReadText(file, QStringLiteral("IDSmart"), fields.edIDSmart);
  ReadText(file, QStringLiteral("FullTank"), fields.edFullTank);
  ReadText(file, QStringLiteral("EmptyTank"), fields.edEmptyTank);
  ReadText(file, QStringLiteral("AveragingTime"), fields.edTimeAveraging);
  ReadText(file, QStringLiteral("Address"), fields.edNetAddr);

  const QString speed = file.Value(Settings, QStringLiteral("BaudRate"));
  const QStringList speeds = LineSpeedItems();
  if (speeds.contains(speed)) {
    const int item = fields.cbBaudRateRS->findText(speed);
    if (item >= 0) fields.cbBaudRateRS->setCurrentIndex(item);
  }

  if (Enabled(page, fields.cbAutoIssue) &&
      SelectItem(file, QStringLiteral("AutoIssue"), fields.cbAutoIssue, AutoIssueModeChoices))
    page.cbAutoIssueSelect();
  if (Enabled(page, fields.edIntervalAutoIssue))
    ReadText(file, QStringLiteral("AutoIssueInterval"), fields.edIntervalAutoIssue);

  SelectItem(file, QStringLiteral("Protocol"), fields.cbProtocolVersion, ProtocolChoices);
  SelectItem(file, QStringLiteral("FormatOut"), fields.cbFormatOut, OutputFormatChoices);

  if (Visible(page, fields.gbFreq)) {
    if (SelectItem(file, QStringLiteral("FreqTypeSignal"), fields.cbTypeSignal, FreqModeChoices))
      page.cbTypeSignalSelect();
    if (Enabled(page, fields.edFreqOutFull)) ReadText(file, QStringLiteral("FullTankFreq"), fields.edFreqOutFull);
    if (Enabled(page, fields.edFreqOutEmpty)) ReadText(file, QStringLiteral("EmptyTankFreq"), fields.edFreqOutEmpty);
  }
  if (Visible(page, fields.gbAnalogOut)) {
    if (Enabled(page, fields.edFullTankAnalog))
      ReadText(file, QStringLiteral("FullTankAnalog"), fields.edFullTankAnalog);
    if (Enabled(page, fields.edEmptyTankAnalog))
      ReadText(file, QStringLiteral("EmptyTankAnalog"), fields.edEmptyTankAnalog);
  }
  if (Enabled(page, fields.cbActivateBT)) {
    bool ok = false;
    const int activate = file.Value(Settings, QStringLiteral("ActivateBT")).trimmed().toInt(&ok);
    fields.cbActivateBT->setChecked(ok && activate != 0);
  }
  return true;
}

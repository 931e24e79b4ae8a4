#include "TSensorProfile.h"

#include "LineSpeedItems.h"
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
constexpr int AutoIssueItems = 3;
constexpr int ProtocolItems = 2;
constexpr int FormatOutItems = 3;
constexpr int SignalTypeItems = 4;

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
  return UpdateIniFile(
      path,
      [&](TIniFile& file) {
        file.SetValue(Common, QStringLiteral("VersionFormat"), ProfileFormatVersion);
        file.SetValue(Common, QStringLiteral("VersionFW"), firmwareText);
        if (Enabled(page, page.edIDSmart)) WriteText(file, QStringLiteral("IDSmart"), page.edIDSmart->text());
        WriteText(file, QStringLiteral("FullTank"), page.edFullTank->text());
        WriteText(file, QStringLiteral("EmptyTank"), page.edEmptyTank->text());
        WriteText(file, QStringLiteral("AveragingTime"), page.edTimeAveraging->text());
        WriteText(file, QStringLiteral("Address"), page.edNetAddr->text());
        WriteText(file, QStringLiteral("BaudRate"), page.cbBaudRateRS->currentText());
        if (Enabled(page, page.cbAutoIssue)) WriteItem(file, QStringLiteral("AutoIssue"), page.cbAutoIssue);
        if (Enabled(page, page.edIntervalAutoIssue))
          WriteText(file, QStringLiteral("AutoIssueInterval"), page.edIntervalAutoIssue->text());
        WriteItem(file, QStringLiteral("Protocol"), page.cbProtocolVersion);
        WriteItem(file, QStringLiteral("FormatOut"), page.cbFormatOut);
        if (Visible(page, page.gbFreq)) {
          WriteItem(file, QStringLiteral("FreqTypeSignal"), page.cbTypeSignal);
          if (Enabled(page, page.edFreqOutFull))
            WriteText(file, QStringLiteral("FullTankFreq"), page.edFreqOutFull->text());
          if (Enabled(page, page.edFreqOutEmpty))
            WriteText(file, QStringLiteral("EmptyTankFreq"), page.edFreqOutEmpty->text());
        }
        if (Visible(page, page.gbAnalogOut)) {
          WriteText(file, QStringLiteral("FullTankAnalog"), page.edFullTankAnalog->text());
          WriteText(file, QStringLiteral("EmptyTankAnalog"), page.edEmptyTankAnalog->text());
        }
        if (Enabled(page, page.cbActivateBT))
          file.SetValue(Settings, QStringLiteral("ActivateBT"),
                        page.cbActivateBT->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
      },
      error);
}

bool LoadSensorProfile(TRidaPage& page, const QString& path, QString* error) {
  TIniFile file;
  if (!file.Load(path, error)) return false;
  if (Enabled(page, page.edIDSmart)) ReadText(file, QStringLiteral("IDSmart"), page.edIDSmart);
  ReadText(file, QStringLiteral("FullTank"), page.edFullTank);
  ReadText(file, QStringLiteral("EmptyTank"), page.edEmptyTank);
  ReadText(file, QStringLiteral("AveragingTime"), page.edTimeAveraging);
  ReadText(file, QStringLiteral("Address"), page.edNetAddr);

  const QString speed = file.Value(Settings, QStringLiteral("BaudRate"));
  const QStringList speeds = LineSpeedItems();
  if (speeds.contains(speed)) {
    const int item = page.cbBaudRateRS->findText(speed);
    if (item >= 0) page.cbBaudRateRS->setCurrentIndex(item);
  }

  if (Enabled(page, page.cbAutoIssue) && SelectItem(file, QStringLiteral("AutoIssue"), page.cbAutoIssue, AutoIssueItems))
    page.cbAutoIssueSelect();
  if (Enabled(page, page.edIntervalAutoIssue))
    ReadText(file, QStringLiteral("AutoIssueInterval"), page.edIntervalAutoIssue);

  SelectItem(file, QStringLiteral("Protocol"), page.cbProtocolVersion, ProtocolItems);
  SelectItem(file, QStringLiteral("FormatOut"), page.cbFormatOut, FormatOutItems);

  if (Visible(page, page.gbFreq)) {
    if (SelectItem(file, QStringLiteral("FreqTypeSignal"), page.cbTypeSignal, SignalTypeItems))
      page.cbTypeSignalSelect();
    if (Enabled(page, page.edFreqOutFull)) ReadText(file, QStringLiteral("FullTankFreq"), page.edFreqOutFull);
    if (Enabled(page, page.edFreqOutEmpty)) ReadText(file, QStringLiteral("EmptyTankFreq"), page.edFreqOutEmpty);
  }
  if (Visible(page, page.gbAnalogOut)) {
    if (Enabled(page, page.edFullTankAnalog))
      ReadText(file, QStringLiteral("FullTankAnalog"), page.edFullTankAnalog);
    if (Enabled(page, page.edEmptyTankAnalog))
      ReadText(file, QStringLiteral("EmptyTankAnalog"), page.edEmptyTankAnalog);
  }
  if (Enabled(page, page.cbActivateBT)) {
    bool ok = false;
    const int activate = file.Value(Settings, QStringLiteral("ActivateBT")).trimmed().toInt(&ok);
    page.cbActivateBT->setChecked(ok && activate != 0);
  }
  return true;
}

/*
 * Saves and loads a sensor's settings profile as an INI file named after its serial number, going
 * through the controls that the page's SettingsControls() hands out. Saving writes a Common
 * section with the format and firmware texts, then each setting under Settings. It skips empty
 * texts and any control the page has disabled or hidden, so a profile holds only what that
 * sensor's hardware offers. Loading applies only the values that are present and fit their
 * control, which the page then counts as chosen.
 */
#include "TSensorProfile.h"

#include "SensorProfileFields.h"
#include "TIniFile.h"
#include "TRidaPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QJsonValue>

namespace {
const QString Common = QStringLiteral("Common");
const QString Settings = QStringLiteral("Settings");
const QString ProfileFormatVersion = QStringLiteral("1.0.0");

// The page's own state of a control, whatever the window around it shows.
bool Enabled(const TRidaPage& page, const QWidget* control) { return control->isEnabledTo(&page); }
// Asked relative to the page, so a disabled or hidden window around it does not make every control
// look unusable.
bool Visible(const TRidaPage& page, const QWidget* control) { return control->isVisibleTo(&page); }

// The profile key that stands for a named settings field.
QString Key(const char* field) { return QString::fromLatin1(ProfileKeyOf(field).Key); }

QJsonValue Value(const TIniFile& file, const char* field) { return ProfileValue(file, ProfileKeyOf(field)); }

// An empty box writes no key at all.
void WriteText(TIniFile& file, const QString& key, const QString& text) {
  if (!text.isEmpty()) file.SetValue(Settings, key, text);
}

// Lists are stored by item index, not text; a list showing nothing writes no key.
void WriteItem(TIniFile& file, const QString& key, const QComboBox* list) {
  if (!list->currentText().isEmpty()) file.SetValue(Settings, key, QString::number(list->currentIndex()));
}

// A missing or empty value leaves the box as it was.
void ReadText(const TIniFile& file, const char* field, QLineEdit* edit) {
  const QString text = ProfileText(file, ProfileKeyOf(field));
  if (!text.isEmpty()) edit->setText(text);
}

// Rejects a missing key or an index past the list: with three items, a stored 2 selects the last
// and a stored 3 changes nothing.
bool SelectItem(const TIniFile& file, const char* field, QComboBox* list) {
  const QJsonValue index = Value(file, field);
  if (index.isUndefined() || index.toInteger() >= list->count()) return false;
  list->setCurrentIndex(static_cast<int>(index.toInteger()));
  return true;
}
}  // namespace

// Keeps only ASCII letters, digits and hyphens: "12 34/AB" gives "PEMU-1234AB.ini".
QString SensorProfileFileName(const QString& serialText) {
  QString kept;
  for (const QChar c : serialText)
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'-') kept += c;
  return QStringLiteral("PEMU-") + kept + QStringLiteral(".ini");
}

bool SaveSensorProfile(const TRidaPage& page, const QString& profileFolder, const QString& serialText,
                       const QString& firmwareText, QString* error) {
  // Creates the folder with any missing parents; its result is not checked.
  QDir().mkpath(profileFolder);
  const QString path = QDir(profileFolder).filePath(SensorProfileFileName(serialText));
  const TRidaPage::TSettingsControls fields = page.SettingsControls();
  return UpdateIniFile(
      path,
      [&](TIniFile& file) {
        file.SetValue(Common, QStringLiteral("VersionFormat"), ProfileFormatVersion);
        file.SetValue(Common, QStringLiteral("VersionFW"), firmwareText);
        if (Enabled(page, fields.edIDSmart)) WriteText(file, Key("BtIdent"), fields.edIDSmart->text());
        WriteText(file, Key("FullTank"), fields.edFullTank->text());
        WriteText(file, Key("EmptyTank"), fields.edEmptyTank->text());
        WriteText(file, Key("AverageTime"), fields.edTimeAveraging->text());
        WriteText(file, Key("Address"), fields.edNetAddr->text());
        // The line speed is stored as its shown text, unlike the other lists, so loading matches
        // it by text.
        WriteText(file, Key("BaudRate"), fields.cbBaudRateRS->currentText());
        if (Enabled(page, fields.cbAutoIssue)) WriteItem(file, Key("AutoIssueMode"), fields.cbAutoIssue);
        if (Enabled(page, fields.edIntervalAutoIssue))
          WriteText(file, Key("AutoIssueInterval"), fields.edIntervalAutoIssue->text());
        WriteItem(file, Key("Protocol"), fields.cbProtocolVersion);
        WriteItem(file, Key("OutputFormat"), fields.cbFormatOut);
        // Only the output group that the hardware shows is saved, and each frequency only while
        // the signal type enables it.
        if (Visible(page, fields.gbFreq)) {
          WriteItem(file, Key("FreqMode"), fields.cbTypeSignal);
          if (Enabled(page, fields.edFreqOutFull)) WriteText(file, Key("FreqFull"), fields.edFreqOutFull->text());
          if (Enabled(page, fields.edFreqOutEmpty)) WriteText(file, Key("FreqEmpty"), fields.edFreqOutEmpty->text());
        }
        if (Visible(page, fields.gbAnalogOut)) {
          WriteText(file, Key("AnalogFull"), fields.edFullTankAnalog->text());
          WriteText(file, Key("AnalogEmpty"), fields.edEmptyTankAnalog->text());
        }
        // Stored as "1" or "0".
        if (Enabled(page, fields.cbActivateBT))
          file.SetValue(Settings, Key("Bluetooth"),
                        fields.cbActivateBT->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
      },
      error);
}

bool LoadSensorProfile(TRidaPage& page, const QString& path, QString* error) {
  TIniFile file;
  // On failure Load fills `error` and no control is touched.
  if (!file.Load(path, error)) return false;
  const TRidaPage::TSettingsControls fields = page.SettingsControls();
  if (Enabled(page, fields.edIDSmart)) ReadText(file, "BtIdent", fields.edIDSmart);
  ReadText(file, "FullTank", fields.edFullTank);
  ReadText(file, "EmptyTank", fields.edEmptyTank);
  ReadText(file, "AverageTime", fields.edTimeAveraging);
  ReadText(file, "Address", fields.edNetAddr);

  // The number is matched against the item texts: 19200 selects an item reading "19200", and a
  // speed no item shows keeps the current choice.
  const QJsonValue speed = Value(file, "BaudRate");
  if (!speed.isUndefined()) {
    const int item = fields.cbBaudRateRS->findText(QString::number(speed.toInteger()));
    if (item >= 0) fields.cbBaudRateRS->setCurrentIndex(item);
  }

  // The slot runs right after the selection, so the interval box is enabled or disabled to match
  // before the next line checks it.
  if (Enabled(page, fields.cbAutoIssue) && SelectItem(file, "AutoIssueMode", fields.cbAutoIssue))
    page.cbAutoIssueSelect();
  if (Enabled(page, fields.edIntervalAutoIssue)) ReadText(file, "AutoIssueInterval", fields.edIntervalAutoIssue);

  SelectItem(file, "Protocol", fields.cbProtocolVersion);
  SelectItem(file, "OutputFormat", fields.cbFormatOut);

  if (Visible(page, fields.gbFreq)) {
    // As with automatic output, the slot runs first so the two frequency boxes' enabled state
    // follows the loaded signal type.
    if (SelectItem(file, "FreqMode", fields.cbTypeSignal)) page.cbTypeSignalSelect();
    if (Enabled(page, fields.edFreqOutFull)) ReadText(file, "FreqFull", fields.edFreqOutFull);
    if (Enabled(page, fields.edFreqOutEmpty)) ReadText(file, "FreqEmpty", fields.edFreqOutEmpty);
  }
  if (Visible(page, fields.gbAnalogOut)) {
    if (Enabled(page, fields.edFullTankAnalog)) ReadText(file, "AnalogFull", fields.edFullTankAnalog);
    if (Enabled(page, fields.edEmptyTankAnalog)) ReadText(file, "AnalogEmpty", fields.edEmptyTankAnalog);
  }
  // A missing key reads as 0, so a profile without it clears the box.
  if (Enabled(page, fields.cbActivateBT)) fields.cbActivateBT->setChecked(Value(file, "Bluetooth").toInteger() != 0);
  return true;
}

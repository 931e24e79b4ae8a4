/*
 * Reads and writes the program's INI settings through TIniFile. ReadAppSettings turns the stored
 * texts into a TAppSettings and keeps the default for any value that is missing or does not parse;
 * the Write functions store values back under the same sections and keys. ProgramSettingsPath uses
 * the program's folder when it takes new files and the user's configuration folder otherwise.
 */
#include "AppSettings.h"

#include "FolderProbe.h"
#include "PasswordCodec.h"
#include "SerialPorts.h"

#include <QDir>
#include <QStandardPaths>

#include <cmath>
#include <vector>

namespace {

const QString Common = QStringLiteral("COMMON");
const QString Files = QStringLiteral("FILES");
// The section is found only by this exact spelling, so another spelling would miss values already
// stored.
const QString Communication = QStringLiteral("COMUNICATION");
const QString Tare = QStringLiteral("TARE");

const QString RussianValue = QStringLiteral("russian");
const QString EnglishValue = QStringLiteral("English");

// Keeps the window's title bar reachable: a stored corner closer than this to the desktop's far edges is ignored.
constexpr int DesktopMarginPixels = 100;

// A signed decimal whole number, blanks around it allowed; nothing for anything else or out of range.
std::optional<int> WholeNumber(const QString& text) {
  bool ok = false;
  // toInt fails on a number beyond int's range; trimmed() is what allows blanks around the number.
  const int value = text.trimmed().toInt(&ok, 10);
  return ok ? std::optional<int>(value) : std::nullopt;
}

// The dialog takes only digits there, so a negative count or period is as unusable as a word.
int CountOrDefault(const QString& text, int defaultValue) {
  const std::optional<int> value = WholeNumber(text);
  return value && *value >= 0 ? *value : defaultValue;
}

// Up to `limit` comma-separated integers from the start of the text, each after optional blanks; stops at the
// first thing that is not one (the stored "%d,%d,%d,%d" may carry a fifth number).
std::vector<int> LeadingIntegers(const QString& text, int limit) {
  std::vector<int> numbers;
  qsizetype at = 0;
  // Example: with limit 5, "10, 20,30,40,5" gives all five numbers, while "10,20,x" stops at x
  // with 10 and 20.
  while (static_cast<int>(numbers.size()) < limit) {
    if (!numbers.empty()) {
      if (at >= text.size() || text[at] != u',') break;
      ++at;
    }
    while (at < text.size() && text[at].isSpace()) ++at;
    const qsizetype start = at;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) ++at;
    const qsizetype digits = at;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') ++at;
    // A sign without digits, or no digits at all, ends the list.
    if (at == digits) break;
    // Parsing the slice again lets toInt reject a digit run too long for int, which ends the list
    // there.
    const std::optional<int> value = WholeNumber(text.mid(start, at - start));
    if (!value) break;
    numbers.push_back(*value);
  }
  return numbers;
}

std::optional<QString> PlainWholeNumber(const QString& text) {
  const std::optional<int> value = WholeNumber(text);
  // Writing the number back out drops blanks and leading zeros, so " 007" is kept as "7".
  return value ? std::optional<QString>(QString::number(*value)) : std::nullopt;
}

}  // namespace

QString UserSettingsFolder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
      .filePath(QStringLiteral("PEMURida"));
}

QString ProgramSettingsPath(const QString& programFolder) {
  const QString fileName = QStringLiteral("PEMURida.ini");
  // Saved through a temporary neighbour, so a folder that takes no new file cannot keep the settings.
  if (FolderTakesNewFiles(programFolder)) return QDir(programFolder).filePath(fileName);
  const QString userFolder = UserSettingsFolder();
  QDir().mkpath(userFolder);
  return QDir(userFolder).filePath(fileName);
}

TTareDialogValues ReadTareDialogValues(const TIniFile& file) {
  TTareDialogValues values;
  bool ok = false;
  // QString reads numbers in the C locale: '.' is the decimal point whatever the user's settings.
  const double pulses = file.Value(Tare, QStringLiteral("PulseInLitr")).trimmed().toDouble(&ok);
  // A value that is not finite, or is negative, keeps the default.
  if (ok && std::isfinite(pulses) && pulses >= 0) values.PulseInLitr = pulses;
  values.Diviation = CountOrDefault(file.Value(Tare, QStringLiteral("Diviation")), values.Diviation);
  values.Timeout = CountOrDefault(file.Value(Tare, QStringLiteral("Timeout")), values.Timeout);
  return values;
}

TAppSettings ReadAppSettings(const TIniFile& file, bool systemUiLanguageIsRussian) {
  TAppSettings settings;
  const QString language = file.Value(Common, QStringLiteral("Language")).trimmed();
  // The match ignores case, so "RUSSIAN" counts. Any other text, the empty one included, follows
  // the system UI language.
  if (language.compare(RussianValue, Qt::CaseInsensitive) == 0) {
    settings.LanguageId = LanguageRussian;
  } else if (language.compare(EnglishValue, Qt::CaseInsensitive) == 0) {
    settings.LanguageId = LanguageEnglish;
  } else {
    settings.LanguageId = systemUiLanguageIsRussian ? LanguageRussian : LanguageEnglish;
  }

  const std::vector<int> position = LeadingIntegers(file.Value(Common, QStringLiteral("MainForm")), 5);
  // Fewer than four numbers leave MainForm at its default, and a fifth number is read but not
  // used.
  if (position.size() >= 4) settings.MainForm = TWindowPosition{position[0], position[1], position[2], position[3]};

  for (const QString& key : file.Keys(Files)) {
    const QString path = file.Value(Files, key);
    if (!path.isEmpty()) settings.FileHistory.append(path);
  }
  settings.LastFile = file.Value(Common, QStringLiteral("LastFile"));

  const std::optional<int> baudIndex = WholeNumber(file.Value(Communication, QStringLiteral("BaudIndex")));
  // An index outside 0 .. BaudIndexCount - 1 leaves BaudIndex as it was.
  if (baudIndex && *baudIndex >= 0 && *baudIndex < BaudIndexCount) settings.BaudIndex = baudIndex;
  settings.LastPort = file.Value(Communication, QStringLiteral("COM"));
  settings.ExtraPorts = SplitExtraPorts(file.Value(Communication, QStringLiteral("ExtraPorts")));

  settings.Tare = ReadTareDialogValues(file);
  settings.VolumeTank = PlainWholeNumber(file.Value(Tare, QStringLiteral("VolumeTank")));
  settings.Points = PlainWholeNumber(file.Value(Tare, QStringLiteral("Points")));
  settings.VolumeBarrel = PlainWholeNumber(file.Value(Tare, QStringLiteral("VolumeBarrel")));

  settings.DefaultSensorPassword = file.Value(Common, QStringLiteral("DefaultSensorPassword"));
  // An empty stored value falls back to the default password text.
  if (settings.DefaultSensorPassword.isEmpty()) settings.DefaultSensorPassword = DefaultSensorPasswordText;
  return settings;
}

TWindowPlacement PlaceOnDesktop(const TWindowPosition& position, QSize desktop) {
  TWindowPlacement placement;
  // Each coordinate is checked on its own, and the width and height are not used. Example: on a
  // desktop 1920 wide, a Left of 1850 is dropped because 1850 >= 1820, while 1800 is kept.
  if (position.Left >= 0 && position.Left < desktop.width() - DesktopMarginPixels) placement.Left = position.Left;
  if (position.Top >= 0 && position.Top < desktop.height() - DesktopMarginPixels) placement.Top = position.Top;
  return placement;
}

void WriteAppSettings(TIniFile& file, const TAppSettingsOnClose& settings) {
  const TWindowPosition& form = settings.MainForm;
  // This is the same comma-separated form that LeadingIntegers reads back.
  file.SetValue(Common, QStringLiteral("MainForm"),
                QStringLiteral("%1,%2,%3,%4").arg(form.Left).arg(form.Top).arg(form.Width).arg(form.Height));
  file.SetValue(Common, QStringLiteral("LastFile"), settings.LastFile);
  // Keys of a longer earlier history stay and come back at the next start.
  for (qsizetype i = 0; i < settings.FileHistory.size(); ++i)
    file.SetValue(Files, QString::number(i), settings.FileHistory[i]);
  // Without a port, the stored COM key stays as it was.
  if (settings.Port) file.SetValue(Communication, QStringLiteral("COM"), *settings.Port);
  file.SetValue(Communication, QStringLiteral("BaudIndex"), QString::number(settings.BaudIndex));
  file.SetValue(Tare, QStringLiteral("VolumeTank"), settings.VolumeTank);
  file.SetValue(Tare, QStringLiteral("Points"), settings.Points);
  file.SetValue(Tare, QStringLiteral("VolumeBarrel"), settings.VolumeBarrel);
}

bool WriteLanguage(TIniFile& file, int languageId) {
  // A missing key counts as russian, so choosing Russian on a file without the key reports no
  // change; the result is true only when the text differs ignoring case.
  const QString before = file.Value(Common, QStringLiteral("Language"), RussianValue);
  const QString after = languageId == LanguageEnglish ? EnglishValue : RussianValue;
  file.SetValue(Common, QStringLiteral("Language"), after);
  return before.compare(after, Qt::CaseInsensitive) != 0;
}

void WriteTareDialogTexts(TIniFile& file, const QString& pulseInLitr, const QString& diviation,
                          const QString& timeout) {
  // The texts are stored as given. ReadTareDialogValues keeps its defaults for any text that does
  // not parse.
  file.SetValue(Tare, QStringLiteral("PulseInLitr"), pulseInLitr);
  file.SetValue(Tare, QStringLiteral("Diviation"), diviation);
  file.SetValue(Tare, QStringLiteral("Timeout"), timeout);
}

// Two decimals with '.' whatever the locale, so 12.5 is written as 12.50.
QString FormatPulseInLitr(double pulseInLitr) { return QString::number(pulseInLitr, 'f', 2); }

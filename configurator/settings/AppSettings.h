#pragma once
// The program's own settings in "PEMURida.ini": what the main window applies at start and stores at close, the
// language menu's key and the taring dialog's keys. Pure functions over a TIniFile, so the window only moves
// values between these records and its controls.

#include "TIniFile.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// LanguageId values: the Windows primary language identifiers the help file choice goes by.
constexpr int LanguageRussian = 25;
constexpr int LanguageEnglish = 9;

// Entries of the speed list ("Авто", 9600 ... 115200); a stored index outside it is ignored.
constexpr int BaudIndexCount = 6;

struct TWindowPosition {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// Where a stored position may put the window: each coordinate only when it lies on the desktop.
struct TWindowPlacement {
  std::optional<int> Left;
  std::optional<int> Top;
};

// The taring dialog's values in use ("TARE" section).
struct TTareDialogValues {
  double PulseInLitr = 200.0;  // flow-meter pulses per litre
  int Diviation = 2;           // level units
  int Timeout = 30;            // seconds
};

struct TAppSettings {
  int LanguageId = LanguageRussian;
  std::optional<TWindowPosition> MainForm;  // as stored; PlaceOnDesktop decides what is applied
  QStringList FileHistory;                  // firmware files, in file order
  QString LastFile;
  std::optional<int> BaudIndex;  // only within the speed list
  QString LastPort;
  TTareDialogValues Tare;
  // Whole numbers only, in plain decimal form; nothing when the stored text is not one.
  std::optional<QString> VolumeTank;
  std::optional<QString> Points;
  std::optional<QString> VolumeBarrel;
  QStringList ExtraPorts;         // device paths added to the port list
  QString DefaultSensorPassword;  // the sensor password tried when no password file is found
};

// What the main window stores when it closes.
struct TAppSettingsOnClose {
  TWindowPosition MainForm;
  QString LastFile;
  QStringList FileHistory;
  std::optional<QString> Port;  // nothing while the port list is empty: the stored port stays
  int BaudIndex = 0;
  QString VolumeTank;
  QString Points;
  QString VolumeBarrel;
};

// "PEMURida.ini" next to the program when its folder takes new files (a portable copy, whatever the working
// folder); otherwise (an installed copy, whose folder only the administrator changes) in UserSettingsFolder, which
// is then created so the first save lands.
QString ProgramSettingsPath(const QString& programFolder);
// The user's own folder of the program: the configurator's AppConfigLocation, named outright so that pemuctl,
// a program of another name, finds the same file.
QString UserSettingsFolder();

// Every key with its default and its rule; `systemUiLanguageIsRussian` decides an unset or unknown language.
TAppSettings ReadAppSettings(const TIniFile& file, bool systemUiLanguageIsRussian);
TTareDialogValues ReadTareDialogValues(const TIniFile& file);
// The position's coordinates that keep the window's top-left corner at least 100 pixels inside the desktop.
TWindowPlacement PlaceOnDesktop(const TWindowPosition& position, QSize desktop);

void WriteAppSettings(TIniFile& file, const TAppSettingsOnClose& settings);
// Stores "russian" or "English"; true when that differs (without regard to case) from the language stored before,
// so the program must restart to apply it.
bool WriteLanguage(TIniFile& file, int languageId);
// The dialog's texts as typed; ReadTareDialogValues then gives the values in use.
void WriteTareDialogTexts(TIniFile& file, const QString& pulseInLitr, const QString& diviation,
                          const QString& timeout);
// The pulses per litre as the dialog shows them: two decimals, '.' as the decimal point.
QString FormatPulseInLitr(double pulseInLitr);

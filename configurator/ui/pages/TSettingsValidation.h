#pragma once
// The checks of "Записать настройки": the page's texts in, the write record or the first refusal out. Kept apart
// from the widgets so every check can be driven from a table.

#include "SettingsWrite.h"

#include <QString>

#include <optional>

// What the checks read off the configuration page and the window. A list index of -1 means nothing is selected.
struct TSettingsTexts {
  QString NetAddr;
  int ProtocolIndex = 0;
  QString BaudRate;  // the speed list's current text
  int FormatIndex = 0;
  QString FullTank;
  QString EmptyTank;
  bool AnalogOutput = false;  // the analog group shows in place of the frequency group
  bool TypeSignalEnabled = true;
  int TypeSignalIndex = 0;
  QString FreqOutFull;
  QString FreqOutEmpty;
  QString FullTankAnalog;
  QString EmptyTankAnalog;
  std::optional<double> AnalogMaxVolts;  // the link's analog range; none without a link
  QString TimeAveraging;
  QString Password;         // empty: keep the sensor's password
  QString DefaultPassword;  // a sensor's factory password, never accepted as a new one
  QString SerialNumber;     // as the window shows it, never accepted as a password
  bool BluetoothEnabled = false;
  bool BluetoothOn = false;
  bool AutoIssueEnabled = false;
  int AutoIssueIndex = 0;
  QString AutoIssueInterval;
  bool IdentEnabled = false;
  QString Ident;
  bool LevelsEnabled = false;
  int FirmwareLevel = 0;  // major * 100 + minor
  QString FullLevel;
  QString EmptyLevel;
};

// The control a refusal points at.
enum class TSettingsField {
  None,
  NetAddr,
  ProtocolVersion,
  BaudRate,
  FormatOut,
  FullTank,
  EmptyTank,
  TypeSignal,
  FreqOutFull,
  FreqOutEmpty,
  FullTankAnalog,
  EmptyTankAnalog,
  TimeAveraging,
  Password,
  AutoIssue,
  AutoIssueInterval,
  Ident,
  FullLevel,
  EmptyLevel,
};

struct TSettingsVerdict {
  std::optional<ParamDUTWrite> Record;  // set when every check passed
  QString Refusal;                      // the first failed check's message; empty: stop without a message
  TSettingsField Field = TSettingsField::None;
};

class TSettingsValidation {
 public:
  // Runs the checks in their fixed order and stops at the first failure.
  static TSettingsVerdict Check(const TSettingsTexts& texts);
};

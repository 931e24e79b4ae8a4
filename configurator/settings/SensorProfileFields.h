#pragma once
// What a sensor profile file ("Profile/PEMU-<serial>.ini", written by the configuration page) holds, by the named
// settings fields of the sensor's read (SettingsToJson's names). The page fills itself from these keys and pemuctl
// and the window compare a profile with the sensor through them, so the keys are named once, here.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <span>
#include <string_view>

class TSettingsStore;

// How a profile key's text stands for the field's value.
enum class TProfileValueKind {
  Number,     // a whole number
  Choice,     // a list item's index, below Choices
  LineSpeed,  // one of the line speeds the page lists
  Text,       // the text as it stands
  Volts,      // volts with "." or "," as separator; the field holds millivolts
  OnOff,      // a whole number, 0 for off and anything else for on; the field holds 0 or 1
};

struct TProfileKey {
  const char* Key;    // in the profile's [Settings] section
  const char* Field;  // the named settings field
  TProfileValueKind Kind;
  int Choices = 0;  // for Choice
};

// Every key a profile can hold, in the order the page writes them.
std::span<const TProfileKey> ProfileKeys();

// The key that stands for `field`; every field the page fills has one.
const TProfileKey& ProfileKeyOf(std::string_view field);

// The [Settings] text of `key` ("" when absent).
QString ProfileText(const TSettingsStore& file, const TProfileKey& key);

// The field's value `key` holds, or an undefined value when it holds none of its kind.
QJsonValue ProfileValue(const TSettingsStore& file, const TProfileKey& key);

// The named settings a profile holds, as the sensor's read gives them: a key whose text is no value of its kind
// (a page text never checked) is left out.
QJsonObject ProfileSettings(const TSettingsStore& file);

// ProfileSettings of the file at `path`; false with the reason in `error` when it is missing or cannot be read.
bool ReadProfileSettings(const QString& path, QJsonObject& settings, QString* error = nullptr);

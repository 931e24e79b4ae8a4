#pragma once
// Sensor profiles: the configuration page's values in "Profile/PEMU-<serial>.ini", so one configuration can be put
// on other sensors. Neither direction talks to the sensor; the page's checks apply when the user writes.

#include <QString>

class TRidaPage;

// "PEMU-" + the serial-number text + ".ini", keeping only letters, digits and '-' of that text, so a panel text
// can never name a file outside the profile folder.
QString SensorProfileFileName(const QString& serialText);

// "Сохранить профиль": writes the page's current values into `profileFolder` (created when missing), keeping keys
// an earlier save wrote and this one does not. False with the reason in `error` when the file cannot be written.
bool SaveSensorProfile(const TRidaPage& page, const QString& profileFolder, const QString& serialText,
                       const QString& firmwareText, QString* error = nullptr);

// "Загрузить профиль...": puts the file's values into the page as text, without the page's key filters. A file
// that holds no profile changes nothing; false with the reason in `error` only when the file cannot be read.
bool LoadSensorProfile(TRidaPage& page, const QString& path, QString* error = nullptr);

#pragma once
// Sections of keys with plain text values, as in "PEMURida.ini". Libraries below the program read and write their
// keys through this, so they need not know the file behind it.

#include <QString>
#include <QStringList>

class TSettingsStore {
 public:
  virtual ~TSettingsStore() = default;

  // Sections and keys compare without regard to case.
  virtual QString Value(const QString& section, const QString& key, const QString& defaultValue = {}) const = 0;
  virtual void SetValue(const QString& section, const QString& key, const QString& value) = 0;
  // Keys of the section in their order, new keys after the existing ones.
  virtual QStringList Keys(const QString& section) const = 0;

 protected:
  TSettingsStore() = default;
  TSettingsStore(const TSettingsStore&) = default;
  TSettingsStore& operator=(const TSettingsStore&) = default;
};

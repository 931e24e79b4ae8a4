#pragma once
// A Windows-style initialisation file ("PEMURida.ini", profiles): sections and keys compared without regard to
// case, plain text values. Keys and sections this program does not know stay in the file, in their order.

#include "TSettingsStore.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TIniFile : public TSettingsStore {
 public:
  TIniFile();
  ~TIniFile() override;
  TIniFile(TIniFile&&) noexcept;
  TIniFile& operator=(TIniFile&&) noexcept;
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  // Replaces the contents with the file's. A missing file reads as an empty one; an unreadable one is an error
  // (false, with the reason in `error`) and leaves this empty. UTF-8, or Windows-1251 for older files.
  bool Load(const QString& path, QString* error = nullptr);

  QString Value(const QString& section, const QString& key, const QString& defaultValue = {}) const override;
  // A line break inside a value would start a new key in the file, so it is stored as a blank.
  void SetValue(const QString& section, const QString& key, const QString& value) override;
  // Keys of the section in file order (new keys after the loaded ones).
  QStringList Keys(const QString& section) const override;

  // Writes UTF-8 without a byte-order mark through a temporary file that replaces the old one only when
  // complete, so a failure or a crash mid-way leaves the old file. The file is readable by its owner only.
  bool SaveAtomic(const QString& path, QString* error = nullptr) const;

 private:
  struct TData;  // the parser's document, kept out of this header
  std::unique_ptr<TData> data_;
};

// The one way to change a settings file: read it fresh, change, save atomically. Writers that each kept a copy of
// their own would undo each other's keys. False (with the reason in `error`) when the file cannot be read or
// written; the file then stays as it was.
bool UpdateIniFile(const QString& path, const std::function<void(TIniFile&)>& change, QString* error = nullptr);

// "PEMURida.ini" and sensor profiles as the settings-file reader takes them from disk (UTF-8 or Windows-1251), then
// every reader of its keys: the window's settings, the tare dialog's, the server entry and its pending list, the
// profile's values. What is saved loads back with the same keys and values.
#include "AppSettings.h"
#include "ServerSettings.h"
#include "TIniFile.h"

#include "FuzzRequire.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// The sections the program reads: the window's, the remote client's, a profile's.
const char* const Sections[] = {"COMMON", "COMUNICATION", "SERVERS", "FormMain", "Settings", "example.org"};

const QTemporaryDir& Folder() {
  static const QTemporaryDir folder;
  return folder;
}

void ReadEverything(const TIniFile& file) {
  ReadAppSettings(file, true);
  ReadTareDialogValues(file);
  ReadCaFile(file);
  if (const std::optional<TServerEntry> entry = ReadServerEntry(file)) ReadPendingList(file, entry->ServerAddress);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString path = Folder().filePath(QStringLiteral("fuzz.ini"));
  {
    QFile out(path);
    Require(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Require(out.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) == static_cast<qint64>(size));
  }
  TIniFile file;
  if (!file.Load(path)) return 0;
  ReadEverything(file);

  const QString savedPath = Folder().filePath(QStringLiteral("saved.ini"));
  Require(file.SaveAtomic(savedPath));
  TIniFile saved;
  Require(saved.Load(savedPath));
  for (const char* section : Sections) {
    const QStringList keys = file.Keys(section);
    Require(saved.Keys(section) == keys);
    for (const QString& key : keys) Require(saved.Value(section, key) == file.Value(section, key));
  }
  return 0;
}

#include "CommandFile.h"

#include "Cp1251.h"

#include <QSaveFile>

bool WriteCommandFile(const QString& path, const std::vector<std::string>& lines, QString* error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = file.errorString();
    return false;
  }
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    const std::string bytes = ToCp1251(line) + "\r\n";
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
      if (error) *error = file.errorString();
      file.cancelWriting();
      return false;
    }
  }
  if (!file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

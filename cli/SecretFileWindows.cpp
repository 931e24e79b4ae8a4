#include "SecretFile.h"

#include "CliText.h"

#include <QFile>

namespace {

constexpr qint64 MaxSecretFileBytes = 4096;

}  // namespace

// Windows keeps a file's readers in its access list, which the user's own folders restrict to the user; there is
// no mode word to check here.
std::optional<QString> ReadSecretFile(const QString& path, QString& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = CliText("Файл пароля не читается: %1 (%2)").arg(path, file.errorString());
    return std::nullopt;
  }
  QByteArray bytes = file.read(MaxSecretFileBytes + 1);
  if (bytes.size() > MaxSecretFileBytes) {
    error = CliText("Файл пароля слишком велик: %1").arg(path);
    return std::nullopt;
  }
  if (const qsizetype end = bytes.indexOf('\n'); end >= 0) bytes.truncate(end);
  if (bytes.endsWith('\r')) bytes.chop(1);
  return QString::fromUtf8(bytes);
}

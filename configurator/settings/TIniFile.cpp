#include "TIniFile.h"

#include "AtomicFile.h"
#include "Cp1251.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>

// Only the narrow (UTF-8) document is used; the wide one would need a converter library. This is the one file
// that includes the parser, so its template definitions are compiled here (Debian's header keeps them behind
// SI_IMPLEMENTATION; the upstream header ignores the macro).
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <string>

struct TIniFile::TData {
  TData() {
    Ini.SetUnicode(true);
    // "key=value" as the Windows profile functions write it.
    Ini.SetSpaces(false);
  }
  CSimpleIniA Ini;
};

namespace {

QByteArray Stored(const QString& text) {
  QString oneLine = text;
  oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
  return oneLine.toUtf8();
}

// Older installations wrote the file in the Windows code page; such a file is never valid UTF-8 once it holds
// a Cyrillic letter.
QByteArray AsUtf8(QByteArray bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  [[maybe_unused]] const QString decoded = decoder.decode(bytes);
  if (!decoder.hasError()) return bytes;
  const std::string utf8 = FromCp1251(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  return QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

void SetError(QString* error, const QString& text) {
  if (error) *error = text;
}

}  // namespace

TIniFile::TIniFile() : data_(std::make_unique<TData>()) {}
TIniFile::~TIniFile() = default;
TIniFile::TIniFile(TIniFile&&) noexcept = default;
TIniFile& TIniFile::operator=(TIniFile&&) noexcept = default;

bool TIniFile::Load(const QString& path, QString* error) {
  data_->Ini.Reset();
  QFile file(path);
  if (!file.exists()) return true;
  if (!file.open(QIODevice::ReadOnly)) {
    SetError(
        error,
        QCoreApplication::translate("TIniFile", "Не удалось прочитать файл %1: %2").arg(path, file.errorString()));
    return false;
  }
  const QByteArray bytes = AsUtf8(file.readAll());
  if (file.error() != QFileDevice::NoError) {
    SetError(
        error,
        QCoreApplication::translate("TIniFile", "Не удалось прочитать файл %1: %2").arg(path, file.errorString()));
    return false;
  }
  if (data_->Ini.LoadData(bytes.constData(), static_cast<std::size_t>(bytes.size())) < 0) {
    data_->Ini.Reset();
    SetError(error,
             QCoreApplication::translate("TIniFile", "Не удалось прочитать файл %1: не хватает памяти").arg(path));
    return false;
  }
  return true;
}

QString TIniFile::Value(const QString& section, const QString& key, const QString& defaultValue) const {
  const char* value = data_->Ini.GetValue(Stored(section).constData(), Stored(key).constData(), nullptr);
  return value ? QString::fromUtf8(value) : defaultValue;
}

void TIniFile::SetValue(const QString& section, const QString& key, const QString& value) {
  data_->Ini.SetValue(Stored(section).constData(), Stored(key).constData(), Stored(value).constData());
}

QStringList TIniFile::Keys(const QString& section) const {
  CSimpleIniA::TNamesDepend names;
  data_->Ini.GetAllKeys(Stored(section).constData(), names);
  // The parser lists keys by name; the history and the server list are read in file order.
  names.sort(CSimpleIniA::Entry::LoadOrder());
  QStringList keys;
  for (const CSimpleIniA::Entry& name : names) keys.append(QString::fromUtf8(name.pItem));
  return keys;
}

bool TIniFile::SaveAtomic(const QString& path, QString* error) const {
  std::string text;
  if (data_->Ini.Save(text, false) < 0) {
    SetError(error,
             QCoreApplication::translate("TIniFile", "Не удалось записать файл %1: не хватает памяти").arg(path));
    return false;
  }
  // Settings and profiles may hold passwords (server entries, the default sensor password): owner-only.
  const std::error_code written =
      WriteFileAtomic(std::filesystem::path(path.toStdU16String()), text, TFileAccess::OwnerOnly);
  if (written) {
    SetError(error, QCoreApplication::translate("TIniFile", "Не удалось записать файл %1: %2")
                        .arg(path, QString::fromStdString(written.message())));
    return false;
  }
  return true;
}

bool UpdateIniFile(const QString& path, const std::function<void(TIniFile&)>& change, QString* error) {
  TIniFile file;
  if (!file.Load(path, error)) return false;
  change(file);
  return file.SaveAtomic(path, error);
}

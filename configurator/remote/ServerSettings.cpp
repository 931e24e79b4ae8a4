/*
 * Reads and writes the server entry and the pending list through TSettingsStore. A server entry's
 * value is "login:true|false", optionally followed by two legacy token fields. Pending items are
 * ';'-separated "device:query:description". FormatPendingList and ParsePendingList invert each
 * other only for what they keep: descriptions are stored sanitized, and rows come back Pending
 * with SettingsKnown false.
 */
#include "ServerSettings.h"

#include "TSettingsStore.h"

#include <QStringList>

namespace {

const QString ServersSection = QStringLiteral("SERVERS");
const QString CaFileKey = QStringLiteral("CaFile");
const QString IdsKey = QStringLiteral("IDs");

// What a description of a password change would otherwise store: the new password in the clear.
const QString PasswordChangedPrefix = QStringLiteral("Пароль изменён на ");

// The fields between ':' separators; a separator at the very end adds no field.
QStringList SplitFields(const QString& value) {
  // Only one trailing separator is dropped: "a:b:" gives ["a","b"], "a::" gives ["a",""], and
  // "a::b" keeps its empty middle field.
  QStringList fields = value.split(QLatin1Char(':'));
  if (value.endsWith(QLatin1Char(':'))) fields.removeLast();
  return fields;
}

QString SafeDescription(const QString& description) {
  // A description starting with the prefix is replaced whole, so the new password never reaches
  // the file. Otherwise ';' and ':' become ',', so "a:b;c" is stored as "a,b,c" and cannot end an
  // item or add a field.
  if (description.startsWith(PasswordChangedPrefix)) return PasswordChangedPrefix + QStringLiteral("********");
  QString text = description;
  text.replace(QLatin1Char(';'), QLatin1Char(',')).replace(QLatin1Char(':'), QLatin1Char(','));
  return text;
}

}  // namespace

std::optional<TServerEntry> ReadServerEntry(const TSettingsStore& settings) {
  for (const QString& key : settings.Keys(ServersSection)) {
    // The key is compared without regard to case, so "cafile" is skipped too.
    if (key.compare(CaFileKey, Qt::CaseInsensitive) == 0) continue;
    TServerEntry entry;
    entry.ServerAddress = key;
    const QString value = settings.Value(ServersSection, key);
    // A value with fewer than two fields still yields the entry, with an empty login and
    // PasswordSaved false.
    const QStringList fields = value.isEmpty() ? QStringList() : SplitFields(value);
    if (fields.size() >= 2) {
      entry.Login = fields[0];
      entry.PasswordSaved = fields[1] == QStringLiteral("true");
      // Legacy tokens are read only after "true" and only when both fields are present.
      if (entry.PasswordSaved && fields.size() >= 4) {
        entry.LegacyAccessToken = fields[2];
        entry.LegacyRefreshToken = fields[3];
      }
    }
    return entry;
  }
  return std::nullopt;
}

void WriteServerEntry(TSettingsStore& settings, const QString& serverAddress, const QString& login,
                      bool passwordSaved) {
  // Only login and flag are written, so any legacy token fields of the key are dropped.
  if (serverAddress.isEmpty()) return;
  settings.SetValue(ServersSection, serverAddress,
                    login + (passwordSaved ? QStringLiteral(":true") : QStringLiteral(":false")));
}

QString ReadCaFile(const TSettingsStore& settings) { return settings.Value(ServersSection, CaFileKey); }

std::vector<TObjectSendCommand> ParsePendingList(const QString& ids, const QString& serverAddress) {
  std::vector<TObjectSendCommand> rows;
  for (const QString& item : ids.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QStringList fields = SplitFields(item);
    if (fields.size() < 2) continue;
    bool deviceOk = false;
    bool queryOk = false;
    // Numbers are trimmed, so " 12 : 7 " parses. A third field becomes the description, and
    // further fields are ignored.
    const int deviceNumber = fields[0].trimmed().toInt(&deviceOk);
    const qlonglong queryId = fields[1].trimmed().toLongLong(&queryOk);
    if (!deviceOk || !queryOk) continue;
    TObjectSendCommand row;
    row.DeviceNumber = deviceNumber;
    row.QueryId = queryId;
    row.State = Pending;
    row.SettingsKnown = false;
    row.ServerAddress = serverAddress;
    if (fields.size() >= 3) row.Description = fields[2];
    rows.push_back(std::move(row));
  }
  return rows;
}

QString FormatPendingList(const std::vector<const TObjectSendCommand*>& rows, const QString& serverAddress) {
  QString text;
  for (const TObjectSendCommand* row : rows) {
    // Only Pending rows of this server are listed. Example: device 12, query 7, description "x:y"
    // gives "12:7:x,y;".
    if (row->State != Pending || row->ServerAddress != serverAddress) continue;
    text += QStringLiteral("%1:%2:%3;")
                .arg(QString::number(row->DeviceNumber), QString::number(row->QueryId),
                     SafeDescription(row->Description));
  }
  return text;
}

std::vector<TObjectSendCommand> ReadPendingList(const TSettingsStore& settings, const QString& serverAddress) {
  // An empty address reads nothing, matching WritePendingList, which writes nothing for it.
  if (serverAddress.isEmpty()) return {};
  return ParsePendingList(settings.Value(serverAddress, IdsKey), serverAddress);
}

void WritePendingList(TSettingsStore& settings, const QString& serverAddress,
                      const std::vector<const TObjectSendCommand*>& rows) {
  if (serverAddress.isEmpty()) return;
  settings.SetValue(serverAddress, IdsKey, FormatPendingList(rows, serverAddress));
}

/*
 * Writes rows as ";"-separated CSV with CRLF line ends, quoting only the fields that need it. It
 * also saves a copy of the log into the sensor's snapshot folder before an erase. The text is
 * built in memory and written through QSaveFile.
 */
#include "LogCsv.h"

#include "TSnapshotStore.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QStringList>

// A field holding the separator, a quote or a line end is quoted, its quotes doubled.
static QString CsvField(const QString& text) {
  // Example: the field He said "hi" is written as "He said ""hi""".
  if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r')) return text;
  QString quoted = text;
  quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}

bool WriteLogCsv(const QString& path, const std::vector<TLogCsvRow>& rows) {
  QString text;
  for (const TLogCsvRow& row : rows) {
    QStringList fields;
    for (const QString& value : row) fields.append(CsvField(value));
    text += fields.join(u';') + QStringLiteral("\r\n");
  }
  QSaveFile file(path);
  // A failed step skips commit(), so an earlier file at `path` is left as it was.
  return file.open(QIODevice::WriteOnly) && file.write("\xEF\xBB\xBF") == 3 && file.write(text.toUtf8()) >= 0 &&
         file.commit();
}

bool SaveLogBeforeClear(std::uint32_t serialNumber, const std::vector<TLogCsvRow>& rows, QString& path) {
  const QDir folder(TSnapshotStore(TSnapshotStore::DefaultRoot()).SensorFolder(serialNumber));
  path =
      folder.filePath(QStringLiteral("log-%1.csv").arg(QDateTime::currentDateTimeUtc().toString("yyyyMMdd-HHmmss")));
  // `path` is set even when the folder or the write then fails.
  return QDir().mkpath(folder.path()) && WriteLogCsv(path, rows);
}

/*
 * Runs the leftover-temporaries sweep over each folder that saves write into: the settings file's
 * folder and three fixed folders under the current working folder.
 */
#include "LeftoverSaves.h"

#include "LeftoverTemporaries.h"
#include "PasswordCodec.h"

#include <QDir>
#include <QFileInfo>

void RemoveLeftoverSaves(const QString& settingsPath) {
  const QDir work = QDir::current();
  for (const QString& folder :
       {QFileInfo(settingsPath).absolutePath(), work.filePath(QStringLiteral("Tare")),
        work.filePath(QString::fromLatin1(PasswordFolderName)), work.filePath(QStringLiteral("Profile"))})
    RemoveLeftoverTemporaries(std::filesystem::path(folder.toStdU16String()));
}

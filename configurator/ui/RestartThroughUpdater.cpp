#include "RestartThroughUpdater.h"

#include "FolderProbe.h"

#include <QDir>
#include <QProcess>
#include <QStringList>

namespace {

#ifdef Q_OS_WIN
const QString UpdaterFileName = QStringLiteral("ZRUpdate.exe");
#else
const QString UpdaterFileName = QStringLiteral("ZRUpdate");
#endif

const QString RestartModeWord = QStringLiteral("justrestart");

// ZRUpdate takes the folder as the caller wrote it; no separator at the end, except for a root folder.
QString WithoutTrailingSeparators(QString folder) {
  while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')) && !folder.endsWith(u":\\") &&
         !folder.endsWith(u":/"))
    folder.chop(1);
  return folder;
}

}  // namespace

bool RestartThroughUpdater(const QString& programFolder, const QString& programPath, qint64 programProcessId) {
  const QString folder = WithoutTrailingSeparators(QDir::toNativeSeparators(programFolder));
  const QString updater = QDir::toNativeSeparators(QDir(programFolder).filePath(UpdaterFileName));
  // Arguments go as a list, never through a shell, so blanks and quotes in the paths stay as they are.
  const QStringList arguments = {folder, QDir::toNativeSeparators(programPath), RestartModeWord,
                                 QString::number(programProcessId)};
  // The per-sensor folders live under the working folder, and an installed program's folder takes none: ZRUpdate
  // then starts in ours and keeps it for the program it starts again.
  const QString workingFolder = FolderTakesNewFiles(programFolder) ? folder : QDir::currentPath();
  return QProcess::startDetached(updater, arguments, workingFolder);
}

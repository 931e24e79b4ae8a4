/*
 * Detects an update that ZRUpdate left half done, from the files it keeps in its stage folder
 * under the program folder. Also tells from an environment variable whether ZRUpdate started this
 * process.
 */
#include "InterruptedUpdate.h"

#include <QDir>
#include <QFileInfo>

namespace {

// ZRUpdate's names (updater/TStagedUpdate.h, updater/Platform.h): the two programs share no code.
const QString StageFolderName = QStringLiteral(".zrupdate-stage");
const QString ManifestFileName = QStringLiteral(".manifest");
const QString RollBackJournalName = QStringLiteral(".rollback");
constexpr char StartedByUpdaterVariable[] = "PEMU_STARTED_BY_ZRUPDATE";

}  // namespace

bool InterruptedUpdatePending(const QString& programFolder) {
  const QDir stage(QDir(programFolder).filePath(StageFolderName));
  // Either file alone is enough to count as a pending update.
  return QFileInfo::exists(stage.filePath(ManifestFileName)) ||
         QFileInfo::exists(stage.filePath(RollBackJournalName));
}

bool StartedByUpdater() { return qEnvironmentVariableIsSet(StartedByUpdaterVariable); }

/*
 * Tries to create a temporary file in the folder; success means yes.
 */
#include "FolderProbe.h"

#include <QDir>
#include <QTemporaryFile>

bool FolderTakesNewFiles(const QString& folder) {
  QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".PEMURida-probe-XXXXXX")));
  return probe.open();
}

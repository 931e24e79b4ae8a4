// QProcess wants an application object; the tests run no event loop and wait with bounds instead.
#include "QtTestRun.h"

#include <QCoreApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  // pemuctl keeps its snapshots under XDG_DATA_HOME: the tests' runs keep theirs in a folder of their own.
  const QTemporaryDir data;
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  return RunTestsWithApplication<QCoreApplication>(argc, argv);
}

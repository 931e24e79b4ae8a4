// Widgets need an application object; the tests drive the window on the offscreen platform.
#include "QtTestRun.h"

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The window keeps snapshots and saved logs under XDG_DATA_HOME: the tests' go to a folder of their own.
  const QTemporaryDir data;
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  return RunTestsWithApplication<QApplication>(argc, argv);
}

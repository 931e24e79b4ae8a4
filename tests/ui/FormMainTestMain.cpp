// Widgets need an application object; the tests drive the window on the offscreen platform.
#include "QtTestRun.h"

#include <QApplication>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  return RunTestsWithApplication<QApplication>(argc, argv);
}

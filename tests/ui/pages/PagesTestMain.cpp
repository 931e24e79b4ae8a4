#include "QtTestRun.h"

#include <QApplication>

int main(int argc, char** argv) {
  // Test discovery runs the binary too, so the platform is chosen here and not only in the test's environment.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  return RunTestsWithApplication<QApplication>(argc, argv);
}

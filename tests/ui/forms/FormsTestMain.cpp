// The windows need a widget application; the offscreen platform lets them run without a display.
#include "QtTestRun.h"

#include <QApplication>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  return RunTestsWithApplication<QApplication>(argc, argv);
}

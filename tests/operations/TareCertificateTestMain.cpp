#include "QtTestRun.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
  // Painting needs fonts and so a GUI application; test discovery runs the binary too, without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  return RunTestsWithApplication<QGuiApplication>(argc, argv);
}

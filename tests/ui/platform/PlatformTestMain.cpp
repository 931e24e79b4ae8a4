// Timers and socket notifiers need an application object; each test runs the event loop only while it waits.
#include "QtTestRun.h"

#include <QCoreApplication>

int main(int argc, char** argv) { return RunTestsWithApplication<QCoreApplication>(argc, argv); }

// The network classes need an application object; each exchange runs its own local event loop.
#include "QtTestRun.h"

#include <QCoreApplication>

int main(int argc, char** argv) { return RunTestsWithApplication<QCoreApplication>(argc, argv); }

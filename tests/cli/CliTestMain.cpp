// QProcess wants an application object; the tests run no event loop and wait with bounds instead.
#include "QtTestRun.h"

#include <QCoreApplication>

int main(int argc, char** argv) { return RunTestsWithApplication<QCoreApplication>(argc, argv); }

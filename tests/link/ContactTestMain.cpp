// The serial port needs an application object for its notifiers; the tests themselves run no event loop.
#include "QtTestRun.h"
#include "QtWarnings.h"

#include <QCoreApplication>

#include <cstdio>
#include <mutex>

namespace {

std::mutex WarningsLock;
std::vector<std::string> Warnings;

void LogQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  std::fprintf(stderr, "Qt: %s\n", text.toLocal8Bit().constData());
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  std::lock_guard lock(WarningsLock);
  Warnings.push_back(text.toStdString());
}

}  // namespace

void InstallQtWarningLog() { qInstallMessageHandler(LogQtMessage); }

std::vector<std::string> TakeQtWarnings() {
  std::lock_guard lock(WarningsLock);
  std::vector<std::string> taken;
  taken.swap(Warnings);
  return taken;
}

int main(int argc, char** argv) {
  InstallQtWarningLog();
  return RunTestsWithApplication<QCoreApplication>(argc, argv);
}

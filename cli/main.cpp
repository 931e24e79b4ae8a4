// pemuctl: the sensor link from a terminal, on the same contact thread as the window.

#include "AppSettings.h"
#include "CliCommands.h"
#include "CliHelpText.h"
#include "CliSecrets.h"
#include "CliText.h"
#include "TCliOptions.h"
#include "TCliRun.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

#include <cstdio>
#include <string>
#include <vector>

static void PrintUsage() { std::fputs(UsageText(HelpInEnglish()).toUtf8().constData(), stdout); }

// The window's settings file, when one lies next to pemuctl; an unreadable one is reported and the defaults stand.
static TAppSettings ReadProgramSettings() {
  TIniFile file;
  QString error;
  if (!file.Load(ProgramSettingsPath(QCoreApplication::applicationDirPath()), &error))
    std::fprintf(stderr, "%s\n", error.toUtf8().constData());
  return ReadAppSettings(file, QLocale::system().language() == QLocale::Russian);
}

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  std::vector<std::string> arguments;
  const QStringList appArguments = QCoreApplication::arguments();
  for (qsizetype i = 1; i < appArguments.size(); ++i) arguments.push_back(appArguments[i].toStdString());

  TCliOptions options;
  std::string error;
  if (!TCliOptions::Parse(arguments, options, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return ExitUsage;
  }
  if (options.Help) {
    PrintUsage();
    return ExitOk;
  }

  TCliRun run(options, ReadProgramSettings());
  const bool lineReady = options.Command->Target == TCliTarget::None || run.OpenLine();
  const int status = lineReady ? options.Command->Run(run) : run.Fail();
  // Last, where it is seen; a usage error stays the one line it is.
  if (status != ExitUsage) {
    for (const std::string& where : options.ArgumentSecrets) WarnSecretInArguments(where);
  }
  return status;
}

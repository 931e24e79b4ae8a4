// pemuctl: the sensor link from a terminal, on the same contact thread as the window.

#include "AppSettings.h"
#include "CliCommands.h"
#include "CliHelpText.h"
#include "CliSecrets.h"
#include "CliText.h"
#include "TCliOptions.h"
#include "TCliRun.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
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

static QtMessageHandler normalMessageHandler = nullptr;

// The invisible platform's start-up notes (such as a session without XDG_RUNTIME_DIR) would land among pemuctl's
// own messages on stderr, which scripts read.
static void DropStartupNote(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg && normalMessageHandler != nullptr) normalMessageHandler(type, context, message);
}

// Painting the tare certificate needs fonts, so a GUI application; every other run stays without one.
static std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument == "--pdf" || argument.starts_with("--pdf=")) {
      // pemuctl shows no window: no display is needed, nor touched.
      qputenv("QT_QPA_PLATFORM", "offscreen");
      normalMessageHandler = qInstallMessageHandler(DropStartupNote);
      auto app = std::make_unique<QGuiApplication>(argc, argv);
      qInstallMessageHandler(normalMessageHandler);
      return app;
    }
  }
  return std::make_unique<QCoreApplication>(argc, argv);
}

int main(int argc, char* argv[]) {
  const std::unique_ptr<QCoreApplication> app = MakeApplication(argc, argv);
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

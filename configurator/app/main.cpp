// PEMURida: the configurator's entry. Checks, one instance per user, the language, then the main window.
#include "AppSettings.h"
#include "CrashHandler.h"
#include "DebuggerCheck.h"
#include "IntegrityCheck.h"
#include "InterruptedUpdate.h"
#include "LeftoverSaves.h"
#include "ProgramVersion.h"
#include "RestartThroughUpdater.h"
#include "TFormMain.h"
#include "TIniFile.h"
#include "TSingleInstance.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <exception>

namespace {

bool SystemUiLanguageIsRussian() {
  const QStringList languages = QLocale::system().uiLanguages();
  return !languages.isEmpty() && languages.first().startsWith(QStringLiteral("ru"), Qt::CaseInsensitive);
}

int RunWindow(QApplication& app, const QString& programFolder) {
  TIniFile ini;
  ini.Load(ProgramSettingsPath(programFolder));
  const TAppSettings settings = ReadAppSettings(ini, SystemUiLanguageIsRussian());

  // English comes from the translation next to the program; without it the program stays in Russian.
  QTranslator english;
  if (settings.LanguageId == LanguageEnglish &&
      english.load(QStringLiteral("PEMURida_en"), programFolder, QString(), QStringLiteral(".qm")))
    QApplication::installTranslator(&english);

  TFormMainOptions options;
  options.ProgramFolder = programFolder;
  options.ProgramPath = QApplication::applicationFilePath();
  options.Arguments = app.arguments().mid(1);
  options.Version = ProgramVersion();
  options.LanguageId = settings.LanguageId;
  TFormMain form(options);
  form.show();
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (DebuggerCheckEnabled && DebuggerAttached()) return 0;
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("PEMURida"));
  const QString programFolder = QApplication::applicationDirPath();
  InstallCrashHandler(programFolder);

  // ZRUpdate finishes the update first and starts this program again; without ZRUpdate the check below decides.
  if (InterruptedUpdatePending(programFolder) && !StartedByUpdater() &&
      RestartThroughUpdater(programFolder, QApplication::applicationFilePath(), QApplication::applicationPid()))
    return 0;
  if (!IntegrityPasses(CheckProgramIntegrity(QApplication::applicationFilePath()))) {
    QMessageBox::critical(nullptr, QStringLiteral("PEMU Config"), QObject::tr("Файл поврежден"));
    return 1;
  }
  // A second copy ends here, silently.
  TSingleInstance instance;
  if (!instance.TryAcquire()) return 0;
  RemoveLeftoverSaves(ProgramSettingsPath(programFolder));

  try {
    return RunWindow(app, programFolder);
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, QStringLiteral("PEMURida"), QString::fromLocal8Bit(error.what()));
  } catch (...) {
    QMessageBox::critical(nullptr, QStringLiteral("PEMURida"), QObject::tr("Непредвиденная ошибка"));
  }
  return 1;
}

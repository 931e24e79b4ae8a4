// pemuctl: the sensor link from a terminal, on the same contact thread as the window.

#include "AppSettings.h"
#include "CliCommands.h"
#include "CliText.h"
#include "TCliOptions.h"
#include "TCliRun.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

#include <cstdio>
#include <string>
#include <vector>

static void PrintUsage() {
  QString usage = CliText("Использование: pemuctl КОМАНДА [параметры]\n\nКоманды:\n");
  for (const TCliCommand& command : CliCommands()) {
    const QString synopsis = (QString(command.Name) + ' ' + command.Usage).trimmed();
    usage += QString("  %1\n      %2\n").arg(synopsis, CliText(command.Summary));
  }
  usage += CliText(
      "\nПараметры:\n"
      "  --port PATH       последовательный порт (/dev/ttyUSB0, COM3)\n"
      "  --speed N         9600, 19200, 38400, 57600, 115200; 0 или без параметра: Авто\n"
      "  --port BLE-X.Y    BLE-адаптер из списка ports (датчик выбирается по --device)\n"
      "  --address N       адрес датчика, 0-254\n"
      "  --device NUMBER   номер датчика, найденного BLE-адаптером (вместо --address)\n"
      "  --password TEXT   пароль датчика, 8 символов (иначе из папки PASS или пароль по умолчанию)\n"
      "  --json            результат в JSON на stdout\n"
      "  --out FILE        tare read: сохранить таблицу в файл тарировки (UTF-16);\n"
      "                    remote compose: сохранить строки в файл команд (.atc)\n"
      "\nУдалённое конфигурирование (порт не открывается):\n"
      "  --speed N         remote compose: скорость RS-485 прибора, по умолчанию 19200\n"
      "  --server ADDRESS  адрес сервера без https://\n"
      "  --login LOGIN     логин на сервере; пароль берётся из переменной PEMU_SERVER_PASSWORD\n"
      "                    или вводится с терминала без отображения\n"
      "  --ca-file FILE    дополнительный корневой сертификат (иначе CaFile из [SERVERS] PEMURida.ini)\n"
      "  --device NUMBER   remote send: номер прибора, 10000-9999999\n"
      "  --query D:Q       remote status: номер прибора и номер запроса, можно несколько раз\n"
      "\nСообщения о ходе операции выводятся в stderr.\n"
      "Код возврата: 0 успех, 1 операция не удалась, 2 ошибка в параметрах.\n");
  std::fputs(usage.toUtf8().constData(), stdout);
}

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
  if (options.Command->Target != TCliTarget::None && !run.OpenLine()) return run.Fail();
  return options.Command->Run(run);
}

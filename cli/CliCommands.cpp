/*
 * Holds the table of pemuctl commands. Each row pairs a command name with the target it needs, its
 * extra option bits, the function that runs it, its usage text and a Russian summary marked for
 * translation. The run functions for ports, search, info and watch live here; the rest come from
 * the included command files. CliCommands hands the whole table to the help text, and
 * FindCliCommand looks a command up by name. Each run function gets a TCliRun, prints its result
 * once as JSON and once as text through PrintResult, and returns an exit status, or fails through
 * run.Fail.
 */
#include "CliCommands.h"

#include "CliFirmwareCommands.h"
#include "CliHistoryCommands.h"
#include "CliRemoteCommands.h"
#include "CliAutoTareCommands.h"
#include "CliTareLogCommands.h"
#include "CliSettingsCommands.h"
#include "CliText.h"
#include "ParamFields.h"
#include "SerialPorts.h"
#include "TCliRun.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <memory>

// One poll window of 500 ms and one poll of up to 1000 ms, with slack for a loaded machine.
static constexpr int PollWaitBoundMs = 5000;

// The list starts with the serial ports, including the extra ports from the settings, and the
// adapters then append BLE adapters to the same vector. Each path goes into both the JSON array
// and the text lines. An empty list still returns ExitOk, with an empty array and empty text.
static int RunPorts(TCliRun& run) {
  QJsonArray paths;
  QStringList lines;
  std::vector<TPortEntry> ports = ListSerialPorts(run.Settings().ExtraPorts);
  run.Adapters().ListBleAdapters(ports);
  for (const TPortEntry& port : ports) {
    paths.append(port.Path);
    lines.append(port.Path);
  }
  run.PrintResult(paths, lines.join('\n'));
  return ExitOk;
}

// A failed search returns through run.Fail(); otherwise every device in the snapshot of the device
// list becomes one JSON object and one line.
static int RunSearch(TCliRun& run) {
  if (!run.SearchDevices()) return run.Fail();
  QJsonArray found;
  QStringList lines;
  for (const DevListStruct& device : run.Devices().Snapshot()) {
    // A BLE adapter names its sensors by number and name rather than by bus address and speed, so
    // those rows take a different shape; the continue skips the line-bus form.
    if (run.IsBle()) {
      const QString number = QString::fromStdString(device.DevNumber);
      const QString name = QString::fromStdString(device.DevName);
      found.append(QJsonObject{{"number", number}, {"name", name}});
      lines.append(CliText("Номер %1, имя %2").arg(number, name));
      continue;
    }
    found.append(QJsonObject{{"address", device.DevAddress}, {"speed", device.DevSpeed}});
    lines.append(CliText("Адрес %1, скорость %2").arg(device.DevAddress).arg(device.DevSpeed));
  }
  run.PrintResult(found, lines.join('\n'));
  return ExitOk;
}

// ConnectSensor fills `checked` with what the connection check read, and that is printed
// unchanged.
static int RunInfo(TCliRun& run) {
  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  run.PrintResult(SettingsToJson(checked), ParamsToText(checked));
  return ExitOk;
}

// Every NextEvent waits at most PollWaitBoundMs, and no event in that time fails the command. Only
// Params events count towards Options().Polls, and other event kinds are skipped. With Polls = 10
// it prints ten readings unless the sensor disconnects or enters its boot loader.
static int RunWatch(TCliRun& run) {
  // Built once because both boot loader exits use it.
  const QString bootLoader = CliText("Датчик находится в загрузчике");
  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  // The thread does not poll a sensor in its boot loader: there would be nothing to watch.
  if (checked.BootMode) return run.Fail(bootLoader);
  // No increment in the header, because skipped events must not use up a poll.
  for (int poll = 0; poll < run.Options().Polls;) {
    std::optional<TCliEvent> event = run.NextEvent(PollWaitBoundMs);
    if (!event) return run.Fail();
    if (event->Kind == TCliEventKind::Disconnected) return run.Fail(CliText("Датчик отключен"));
    if (event->Kind != TCliEventKind::Params) continue;
    run.PrintResult(SettingsToJson(event->Params), ParamsToText(event->Params));
    ++poll;
    // The reading that shows boot mode is printed first, so it is visible before the command
    // fails.
    if (event->Params.BootMode) return run.Fail(bootLoader);
  }
  return ExitOk;
}

// Summaries go through CliText when shown.
static constexpr TCliCommand Commands[] = {
    {"ports", TCliTarget::None, 0, RunPorts, "", QT_TRANSLATE_NOOP("pemuctl", "список последовательных портов")},
    {"search", TCliTarget::Line, 0, RunSearch, "--port PATH [--speed N]",
     QT_TRANSLATE_NOOP("pemuctl", "поиск датчиков на линии")},
    {"info", TCliTarget::Sensor, 0, RunInfo, "--port PATH --address N [--speed N]",
     QT_TRANSLATE_NOOP("pemuctl", "проверка связи: тип, прошивка, серийный номер, состояние")},
    {"watch", TCliTarget::Sensor, CliOptionCount, RunWatch, "--port PATH --address N [--speed N] [--count N]",
     QT_TRANSLATE_NOOP("pemuctl", "опрос показаний каждые 500 мс (по умолчанию 10 раз)")},
    {"read-settings", TCliTarget::Sensor, 0, RunReadSettings, "--port PATH --address N [--password TEXT]",
     QT_TRANSLATE_NOOP("pemuctl", "чтение настроек датчика")},
    {"write-settings", TCliTarget::Sensor, CliOptionArguments, RunWriteSettings,
     "ПОЛЕ=ЗНАЧЕНИЕ ... --port PATH --address N [--password TEXT]",
     QT_TRANSLATE_NOOP("pemuctl",
                       "запись настроек: поля записи (Address, Protocol, AverageTime, NewPassword, ...); "
                       "без Address адрес не меняется")},
    {"history", TCliTarget::Sensor, 0, RunHistory, "--port PATH --address N",
     QT_TRANSLATE_NOOP("pemuctl",
                       "снимки датчика, сделанные перед каждой записью, новые первыми: номер, время (UTC), команда, "
                       "подтверждённые поля")},
    {"diff", TCliTarget::Sensor, CliOptionSnapshot, RunDiff,
     "(--snapshot ID | --profile FILE) --port PATH --address N",
     QT_TRANSLATE_NOOP("pemuctl",
                       "настройки, которые в датчике не такие, как в снимке или профиле: поле, датчик, снимок или "
                       "профиль")},
    {"restore", TCliTarget::Sensor, CliOptionArguments, RunRestore, "ID --port PATH --address N",
     QT_TRANSLATE_NOOP("pemuctl",
                       "запись в датчик отличающихся настроек и таблицы тарировки из снимка (перед ней — свой "
                       "снимок)")},
    {"undo", TCliTarget::Sensor, 0, RunUndo, "--port PATH --address N",
     QT_TRANSLATE_NOOP("pemuctl", "восстановление из последнего снимка датчика")},
    {"hash", TCliTarget::Sensor, 0, RunHash, "--port PATH --address N",
     QT_TRANSLATE_NOOP("pemuctl", "HASH датчика для сброса пароля")},
    {"reset-password", TCliTarget::Sensor, CliOptionArguments, RunResetPassword, "КОД --port PATH --address N",
     QT_TRANSLATE_NOOP("pemuctl", "сброс пароля кодом из 32 шестнадцатеричных цифр")},
    {"incl-zero", TCliTarget::Sensor, CliOptionArguments, RunInclZero, "КРЕН ТАНГАЖ --port PATH --address N",
     QT_TRANSLATE_NOOP("pemuctl", "запись нуля инклинометра (градусы, от -128 до 127)")},
    {"monitor-link", TCliTarget::Sensor, CliOptionArguments, RunMonitorLink, "PIN|off 0|1 --port PATH --address N",
     QT_TRANSLATE_NOOP("pemuctl", "PEMU Monitor: PIN-код (off: без PIN-кода) и старый формат данных (1)")},
    {"firmware", TCliTarget::Sensor, CliOptionFile | CliOptionFileOptional, RunFirmware,
     "[FILE.eraw] --port PATH --address N [--speed N]",
     QT_TRANSLATE_NOOP("pemuctl",
                       "обновление прошивки датчика из файла .eraw; без файла: последний файл, которым "
                       "обновлялся этот датчик, если он не изменился")},
    {"tare read", TCliTarget::Sensor, CliOptionOut | CliOptionPdf, RunTareRead,
     "--port PATH --address N [--speed N] [--out FILE] [--pdf FILE]",
     QT_TRANSLATE_NOOP("pemuctl",
                       "чтение таблицы тарировки (литры и АЦП); --out сохраняет её в файл, "
                       "--pdf пишет протокол тарировки и рядом его JSON-двойник с SHA-256 таблицы")},
    {"tare verify", TCliTarget::Sensor, CliOptionFile, RunTareVerify, "FILE.json --port PATH --address N [--speed N]",
     QT_TRANSLATE_NOOP("pemuctl", "сверка таблицы тарировки датчика с JSON-двойником протокола")},
    {"tare write", TCliTarget::Sensor, CliOptionFile, RunTareWrite, "FILE --port PATH --address N [--speed N]",
     QT_TRANSLATE_NOOP("pemuctl", "запись таблицы тарировки из файла")},
    {"log read", TCliTarget::Sensor, 0, RunLogRead, "--port PATH --address N [--speed N]",
     QT_TRANSLATE_NOOP("pemuctl", "чтение лога событий датчика")},
    {"log clear", TCliTarget::Sensor, 0, RunLogClear, "--port PATH --address N [--speed N]",
     QT_TRANSLATE_NOOP("pemuctl",
                       "очистка лога событий в датчике; перед ней лог считывается и сохраняется в папку истории "
                       "датчика (log-<время UTC>.csv)")},
    {"autotare start", TCliTarget::Sensor, CliOptionAutoTare, RunAutoTareStart,
     "--port PATH --address N --tank L --points N [--barrel L] [--pulses X] [--fix S] [--deviation N]",
     QT_TRANSLATE_NOOP("pemuctl",
                       "запуск автотарировки (по умолчанию 200.00 имп. на литр, период 30 с, отклонение 2)")},
    {"autotare stop", TCliTarget::Sensor, 0, RunAutoTareStop, "--port PATH --address N",
     QT_TRANSLATE_NOOP("pemuctl", "остановка автотарировки")},
    {"autotare pause", TCliTarget::Sensor, 0, RunAutoTarePause, "--port PATH --address N",
     QT_TRANSLATE_NOOP("pemuctl", "пауза или продолжение автотарировки")},
    {"autotare points", TCliTarget::Sensor, CliOptionSave, RunAutoTarePoints, "--port PATH --address N [--save]",
     QT_TRANSLATE_NOOP("pemuctl", "точки автотарировки из датчика; --save сохраняет их в папку Tare")},
    {"remote compose", TCliTarget::None, CliOptionRemoteTarget | CliOptionArguments | CliOptionOut, RunRemoteCompose,
     "read-settings|ПОЛЕ=ЗНАЧЕНИЕ ... --address N --password TEXT [--speed N] [--out FILE.atc]",
     QT_TRANSLATE_NOOP("pemuctl",
                       "строки S485 для датчика на удалённом приборе: чтение настроек или поля записи "
                       "(Protocol, BaudRate, EmptyTank, FullTank, OutputFormat, NewPassword, Bluetooth, "
                       "FreqMode, AverageTime, FreqFull, FreqEmpty, Address); --out сохраняет их в "
                       "файл команд")},
    {"remote send", TCliTarget::None, CliOptionServer | CliOptionRemoteDevice | CliOptionArguments, RunRemoteSend,
     "СТРОКА ... --server ADDRESS --login LOGIN --device NUMBER [--ca-file FILE]",
     QT_TRANSLATE_NOOP("pemuctl", "отправка строк S485 на прибор через сервер")},
    {"remote status", TCliTarget::None, CliOptionServer | CliOptionQuery, RunRemoteStatus,
     "--server ADDRESS --login LOGIN --query DEVICE:QUERY_ID ... [--ca-file FILE]",
     QT_TRANSLATE_NOOP("pemuctl", "статус отправленных команд и ответы приборов")},
};

// The span covers the whole table in declaration order, and the help lists commands in this order.
std::span<const TCliCommand> CliCommands() { return Commands; }

// Compares the whole name exactly, so two-word commands such as "tare read" must arrive as one
// string with a single space. An unknown name gives nullptr. With duplicate names the first row
// would win.
const TCliCommand* FindCliCommand(std::string_view name) {
  for (const TCliCommand& command : Commands) {
    if (name == command.Name) return &command;
  }
  return nullptr;
}

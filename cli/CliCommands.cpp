#include "CliCommands.h"

#include "CliText.h"
#include "ParamFields.h"
#include "SerialPorts.h"
#include "TCliRun.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <memory>

// The whole search at "Авто" is two passes over five speeds, about 6.3 s each; one speed takes a few seconds.
static constexpr int SearchWaitBoundMs = 30000;
// One poll window of 500 ms and one poll of up to 1000 ms, with slack for a loaded machine.
static constexpr int PollWaitBoundMs = 5000;

static int RunPorts(TCliRun& run) {
  // [COMUNICATION] "ExtraPorts" of PEMURida.ini is not read here yet: the project has no INI reader.
  QJsonArray paths;
  QStringList lines;
  for (const TPortEntry& port : ListSerialPorts({})) {
    paths.append(port.Path);
    lines.append(port.Path);
  }
  run.PrintResult(paths, lines.join('\n'));
  return ExitOk;
}

static int RunSearch(TCliRun& run) {
  run.Dut().Post(WM_DUT_SEARCH, std::make_unique<std::int32_t>(run.Options().SpeedBaud));
  // The list is in place at SearchDone; the search's last status ("Поиск закончен") follows it.
  bool listReady = false;
  for (;;) {
    std::optional<TCliEvent> event = run.NextEvent(SearchWaitBoundMs);
    if (!event) return run.Fail();
    if (event->Kind == TCliEventKind::SearchDone) listReady = true;
    if (listReady && event->Kind == TCliEventKind::Status) break;
  }
  QJsonArray found;
  QStringList lines;
  for (const DevListStruct& device : run.Devices().Snapshot()) {
    found.append(QJsonObject{{"address", device.DevAddress}, {"speed", device.DevSpeed}});
    lines.append(CliText("Адрес %1, скорость %2").arg(device.DevAddress).arg(device.DevSpeed));
  }
  run.PrintResult(found, lines.join('\n'));
  return ExitOk;
}

static int RunInfo(TCliRun& run) {
  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  run.PrintResult(ParamsToJson(checked), ParamsToText(checked));
  return ExitOk;
}

static int RunWatch(TCliRun& run) {
  const QString bootLoader = CliText("Датчик находится в загрузчике");
  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  // The thread does not poll a sensor in its boot loader: there would be nothing to watch.
  if (checked.BootMode) return run.Fail(bootLoader);
  for (int poll = 0; poll < run.Options().Polls;) {
    std::optional<TCliEvent> event = run.NextEvent(PollWaitBoundMs);
    if (!event) return run.Fail();
    if (event->Kind == TCliEventKind::Disconnected) return run.Fail(CliText("Датчик отключен"));
    if (event->Kind != TCliEventKind::Params) continue;
    run.PrintResult(ParamsToJson(event->Params), ParamsToText(event->Params));
    ++poll;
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
};

std::span<const TCliCommand> CliCommands() { return Commands; }

const TCliCommand* FindCliCommand(std::string_view name) {
  for (const TCliCommand& command : Commands) {
    if (name == command.Name) return &command;
  }
  return nullptr;
}
